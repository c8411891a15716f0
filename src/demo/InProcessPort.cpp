#include "demo/InProcessPort.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "serial/FrameEnd.h"

namespace demo {

namespace {

using Clock = std::chrono::steady_clock;

// As the programmer ports read: a chunk ends after 5 ms of quiet line or at
// 2048 bytes, and the receive thread holds back while 32 chunks wait for
// the UI thread.
constexpr auto kQuietTime = std::chrono::milliseconds(5);
constexpr size_t kChunkSize = 2048;
constexpr uint32_t kMaxQueuedChunks = 32;
// What the port holds for its receive thread before bytes are lost (and a
// receive-overrun error says so).
constexpr size_t kInputBuffer = 1 << 20;

}  // namespace

struct InProcessPort::Session {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<uint8_t> input;
    uint32_t errors = 0;  // line errors not yet posted
    bool hungUp = false;
    bool closing = false;
    bool replyOnDelimiter = false;
    // Shared with the chunks posted to the UI thread, which may outlive the
    // session; held apart from it, so that the session's own post does not
    // keep the session alive.
    std::shared_ptr<std::atomic<uint32_t>> queuedChunks = std::make_shared<std::atomic<uint32_t>>(0);
    std::function<void(serial::Notification)> post;
    sim::InProcessUnits::Connection connection = 0;

    // On the units' thread.
    void Received(const uint8_t* bytes, size_t count) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            const size_t room = kInputBuffer - std::min(kInputBuffer, input.size());
            if (count > room) errors |= serial::CE_RXOVER;
            input.insert(input.end(), bytes, bytes + std::min(count, room));
        }
        changed.notify_all();
    }
    void HungUp() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            hungUp = true;
        }
        changed.notify_all();
    }

    // The receive thread: a chunk at a time until the port closes or the line goes.
    void Run() {
        serial::FrameEnd frameEnd;
        std::vector<uint8_t> chunk;
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return closing || hungUp || errors != 0 || !input.empty(); });
            if (closing) return;
            chunk.clear();
            Clock::time_point readAt{};
            for (;;) {
                const size_t n = std::min(input.size(), kChunkSize - chunk.size());
                if (n > 0) {
                    const size_t from = chunk.size();
                    chunk.insert(chunk.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n));
                    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n));
                    readAt = Clock::now();
                    if (replyOnDelimiter && frameEnd.Feed(chunk.data() + from, n)) break;
                }
                if (chunk.size() == kChunkSize || chunk.empty() || hungUp || errors != 0) break;
                const auto quietEnds = readAt + kQuietTime;
                changed.wait_until(lock, quietEnds, [this] { return closing || !input.empty(); });
                if (closing) return;
                if (input.empty()) break;  // the quiet time ended the read
            }
            const uint32_t lineErrors = std::exchange(errors, 0);
            const bool gone = hungUp && input.empty();
            lock.unlock();
            // Errors first: the handler drops the partial frame, then the chunk starts afresh.
            if (lineErrors != 0) post({serial::MSG_COMM_ERROR, lineErrors, {}, {}});
            if (!chunk.empty()) {
                if (!WaitForRoom()) return;
                serial::Notification data{serial::MSG_COMM_DATA, static_cast<uint32_t>(chunk.size()), chunk, readAt};
                data.block.push_back(0);
                post(std::move(data));
            }
            if (gone) {
                post({serial::MSG_COMM_HANGUP, 0, {}, {}});
                return;
            }
        }
    }

    // Waits while the UI thread has kMaxQueuedChunks to handle; false when
    // the port closes meanwhile.
    bool WaitForRoom() {
        std::unique_lock<std::mutex> lock(mutex);
        while (queuedChunks->load() >= kMaxQueuedChunks) {
            if (changed.wait_for(lock, std::chrono::milliseconds(2), [this] { return closing; })) return false;
        }
        return !closing;
    }
};

InProcessPort::InProcessPort(kit::EventQueue& events, sim::InProcessUnits& units)
    : events_(events), units_(units), self_(std::make_shared<InProcessPort*>(this)) {}

InProcessPort::~InProcessPort() { ClosePort(); }

void InProcessPort::OpenPort() {
    if (IsOpen()) ClosePort();
    auto session = std::make_shared<Session>();
    session->replyOnDelimiter = replyOnDelimiter_;
    const uint64_t connection = ++connection_;
    auto queued = session->queuedChunks;
    session->post = [&queue = events_, owner = std::weak_ptr<InProcessPort*>(self_), connection,
                     queued](serial::Notification n) {
        std::shared_ptr<void> chunk;
        if (n.message == serial::MSG_COMM_DATA) {
            ++*queued;
            chunk.reset(static_cast<void*>(nullptr), [queued](void*) { --*queued; });
        }
        queue.post([owner, connection, n = std::move(n), chunk = std::move(chunk)] {
            if (auto self = owner.lock()) (*self)->Handle(connection, n);
        });
    };
    sim::InProcessUnits::Receiver receiver{
        [session](const uint8_t* bytes, size_t count) { session->Received(bytes, count); },
        [session] { session->HungUp(); }};
    const auto connected = units_.Connect(commName_, std::move(receiver));
    if (!connected.connection) throw serial::ECommsError(connected.error);
    session->connection = *connected.connection;
    session_ = session;
    reader_ = std::thread([session] { session->Run(); });
}

void InProcessPort::ClosePort() {
    if (!session_) return;
    units_.Disconnect(session_->connection);  // the units call the session no more
    {
        std::lock_guard<std::mutex> lock(session_->mutex);
        session_->closing = true;
    }
    session_->changed.notify_all();
    reader_.join();
    session_.reset();
}

bool InProcessPort::SendData(const uint8_t* data, uint16_t length) {
    if (!session_ || length == 0) return false;
    units_.Send(session_->connection, data, length);  // a hung-up line takes the bytes nowhere
    session_->post({serial::MSG_COMM_TX_EMPTY, 0, {}, {}});
    return true;
}

void InProcessPort::Handle(uint64_t connection, const serial::Notification& n) {
    // Events still queued when the port closes are delivered all the same;
    // those of an earlier connection are dropped once it is open again.
    if (IsOpen() && connection_ != connection) return;
    // A handler may close the port or change the handlers: call a copy.
    switch (n.message) {
        case serial::MSG_COMM_DATA:
            receivedAt_ = n.at;
            if (auto handler = OnReceiveData) handler(n.block.data(), static_cast<uint16_t>(n.value));
            break;
        case serial::MSG_COMM_ERROR:
            if (auto handler = OnReceiveError) handler(n.value);
            break;
        case serial::MSG_COMM_HANGUP:
            if (auto handler = OnRequestHangup) handler();
            break;
        case serial::MSG_COMM_MODEM:
            if (auto handler = OnModemStateChange) handler(n.value);
            break;
        case serial::MSG_COMM_TX_EMPTY:
            if (auto handler = OnSendDataEmpty) handler();
            break;
    }
}

app::PortSource InProcessPorts(kit::EventQueue& events, sim::InProcessUnits& units) {
    app::PortSource source;
    source.MakePort = [&events, &units](protocol::ChannelNumber) -> std::unique_ptr<serial::Port> {
        return std::make_unique<InProcessPort>(events, units);
    };
    source.ListPorts = [&units] { return units.FreePorts(); };
    source.PresentPorts = [&units]() -> std::optional<std::vector<std::string>> { return units.PresentPorts(); };
    return source;
}

}  // namespace demo
