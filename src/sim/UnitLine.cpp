/*
 * Frames the bytes a front-end sends to one simulated unit, hands each frame to the unit when it
 * is due, and lets the unit's replies out at the line's pace. Receive drops the bytes that arrive
 * while the unit is still deaf after its own transmission, and queues each complete frame with its
 * arrival time. Service runs the frames that are due, with busyUntil_ holding later frames back
 * until the unit's earlier replies are due. It then moves due emissions into wire_, and TakeWire
 * releases those bytes. Deadline tells the owner when to call Service next. A Hangup emission
 * resets the line and ends that call.
 */
#include "sim/UnitLine.h"

#include <algorithm>

#include "sim/DeviceTimes.h"

namespace sim {

namespace {

// An emission that would push the unsent backlog past this is dropped whole, not cut; TakeWire
// also compacts wire_ only once this many bytes have gone out.
constexpr size_t kMaxPendingOutput = 1 << 20;  // what a unit queues for a port nobody reads
// Paced output leaves in bursts of about a millisecond, as a USB serial
// adapter delivers it.
constexpr size_t kPacedBurst = 91;

}  // namespace

UnitLine::UnitLine(std::unique_ptr<Unit> unit, bool lineRate) : unit_(std::move(unit)), lineRate_(lineRate) {}

// With lineRate, a chunk queues behind bytes still coming in: 10 bytes on a free line take 10 byte
// times, and their frames arrive when the last of them is in.
void UnitLine::Receive(const uint8_t* bytes, size_t count, TimePoint now) {
    if (count == 0) return;
    TimePoint firstByteAt = now;
    TimePoint arrived = now;
    if (lineRate_) {
        // The bytes take the line's time to come in; a frame is there when its last byte is.
        firstByteAt = std::max(inboundFreeAt_, now);
        inboundFreeAt_ = firstByteAt + DeviceTimes::kByteTime * static_cast<int64_t>(count);
        arrived = inboundFreeAt_;
    }
    // Only a leading run of the chunk can be lost, because the deaf window ends at one point; the
    // reader gets the rest.
    const size_t lost = LostInTurnaround(firstByteAt, count);
    lostBytes_ += lost;
    std::vector<FrameReader::Frame> frames;
    reader_.Feed(bytes + lost, count - lost, frames);
    // Every frame completed by this chunk gets the same arrival time, that of the chunk's last
    // byte.
    for (auto& f : frames) inbound_.push_back({arrived, std::move(f)});
}

// Due times are relative to from, and busyUntil_ moves to the latest of them; Service holds
// incoming frames until then. Example: from T with afters 0 and 5 ms gives busyUntil_ at least T+5
// ms.
void UnitLine::Schedule(std::vector<Emission> emissions, TimePoint from) {
    TimePoint last = from;
    for (auto& e : emissions) {
        const TimePoint due = from + e.after;
        last = std::max(last, due);
        scheduled_.emplace(due, std::move(e));
    }
    busyUntil_ = std::max(busyUntil_, last);
}

UnitLine::Output UnitLine::Service(TimePoint now) {
    Output out;
    while (!inbound_.empty()) {
        // The frame's replies are scheduled from this moment, not from now, and each handled frame
        // can push busyUntil_ further for the next one.
        const TimePoint at = std::max(inbound_.front().due, busyUntil_);
        if (at > now) break;
        const FrameReader::Frame frame = std::move(inbound_.front().frame);
        inbound_.pop_front();
        Schedule(unit_->HandleFrame(frame.status, frame.packet.data(), frame.packet.size()), at);
    }
    // The multimap yields emissions by due time; emissions with equal due times come out in the
    // order they were scheduled.
    while (!scheduled_.empty() && scheduled_.begin()->first <= now) {
        const auto due = scheduled_.begin()->first;
        Emission e = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        // Reset discards every remaining emission and all unsent bytes, including any moved to
        // wire_ earlier in this call; out.bytes stays empty because TakeWire has not run.
        if (e.kind == Emission::Kind::Hangup) {
            Reset();
            out.hangup = true;
            return out;
        }
        const Bytes bytes = e.kind == Emission::Kind::Packet ? FrameBytes(e.bytes) : std::move(e.bytes);
        if (wire_.size() - wireAt_ + bytes.size() > kMaxPendingOutput) continue;
        // When nothing is waiting, pacing restarts at the emission's due time, so its bytes never
        // leave early; otherwise they follow the bytes already waiting.
        if (wireAt_ == wire_.size()) nextByteAt_ = std::max(nextByteAt_, due);
        wire_.insert(wire_.end(), bytes.begin(), bytes.end());
    }
    TakeWire(now, out.bytes);
    return out;
}

// Paced byte k leaves at nextByteAt_ plus k byte times, and every byte whose start has come is
// released: 2.5 byte times after nextByteAt_ gives 3 bytes. Unpaced, everything goes at once.
void UnitLine::TakeWire(TimePoint now, Bytes& out) {
    if (wireAt_ == wire_.size()) return;
    size_t n = wire_.size() - wireAt_;
    if (lineRate_) {
        if (nextByteAt_ > now) return;
        n = std::min(n, static_cast<size_t>((now - nextByteAt_) / DeviceTimes::kByteTime + 1));
    }
    const auto from = wire_.begin() + static_cast<std::ptrdiff_t>(wireAt_);
    out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(n));
    wireAt_ += n;
    nextByteAt_ += DeviceTimes::kByteTime * static_cast<int64_t>(n);
    if (wireAt_ < wire_.size()) {
        if (wireAt_ >= kMaxPendingOutput) {  // keep only what is still to go
            wire_.erase(wire_.begin(), wire_.begin() + static_cast<std::ptrdiff_t>(wireAt_));
            wireAt_ = 0;
        }
        return;
    }
    wire_.clear();
    wireAt_ = 0;
    // The unit listens again a turnaround after its last byte left.
    deafUntil_ = (lineRate_ ? nextByteAt_ : now) + unit_->Turnaround();
}

// A paced backlog wakes the owner when a burst of up to kPacedBurst bytes has started, not once
// per byte. An unpaced backlog returns the clock's epoch, which is earlier than any real time.
std::optional<UnitLine::TimePoint> UnitLine::Deadline() const {
    std::optional<TimePoint> d;
    const auto consider = [&d](TimePoint t) {
        if (!d || t < *d) d = t;
    };
    if (!inbound_.empty()) consider(std::max(inbound_.front().due, busyUntil_));
    if (!scheduled_.empty()) consider(scheduled_.begin()->first);
    if (wireAt_ < wire_.size()) {
        if (!lineRate_) return TimePoint{};  // now
        const size_t burst = std::min(wire_.size() - wireAt_, kPacedBurst);
        consider(nextByteAt_ + DeviceTimes::kByteTime * static_cast<int64_t>(burst - 1));
    }
    return d;
}

size_t UnitLine::LostInTurnaround(TimePoint firstByteAt, size_t count) const {
    if (firstByteAt >= deafUntil_) return 0;
    if (!lineRate_) return count;  // the bytes come all at once
    const auto deaf = deafUntil_ - firstByteAt;
    const auto bytes = (deaf + DeviceTimes::kByteTime - std::chrono::nanoseconds(1)) / DeviceTimes::kByteTime;
    return std::min(count, static_cast<size_t>(bytes));
}

// nextByteAt_, inboundFreeAt_ and lostBytes_ keep their values.
void UnitLine::Reset() {
    reader_.Reset();
    inbound_.clear();
    scheduled_.clear();
    wire_.clear();
    wireAt_ = 0;
    busyUntil_ = TimePoint{};
    deafUntil_ = TimePoint{};
}

}  // namespace sim
