/*
 * Hands serial numbers from the ledger to chips while keeping every ledger call on a worker
 * thread. The UI thread owns the admitted scheme, four queues of reserved values (atHand_) and one
 * set-aside value per channel. The worker owns the ledger and its lookup and lease callbacks in
 * Shared, which is reached only through tasks queued on thread_. Admit and Prepare block in Call
 * for at most 20 s. TopUp reserves ahead without blocking and posts its batch back through the
 * event queue, where generation_ and alive_ drop batches meant for a forgotten scheme or a
 * destroyed supply.
 */
#include "app/SerialSupply.h"

#include "image/Checksum.h"

#include <chrono>
#include <future>

namespace app {

namespace {

// Every field counts. One difference makes Admit go back to the ledger and drop the values at
// hand.
bool SameScheme(const ledger::Scheme& a, const ledger::Scheme& b) {
    return a.On == b.On && a.Series == b.Series && a.Address == b.Address && a.BigEndian == b.BigEndian &&
           a.Step == b.Step && a.Starts == b.Starts && a.Last == b.Last && a.ListFile == b.ListFile &&
           a.Secret == b.Secret && a.Plant == b.Plant;
}

// How long the UI thread waits for the ledger before it refuses the chips:
// a disk or a plant database that hangs must not hold the window for ever.
constexpr std::chrono::seconds kLedgerWait{20};

}  // namespace

// Touched only on the ledger's thread.
struct SerialSupply::Shared {
    ledger::Ledger ledger;
    std::string folder;
    std::string openedFolder;
    GoodChipLookup lookup;
    PlantLease lease;

    // Returns an error text, or nothing when usable. The ledger is opened again only when the
    // folder differs from the one it was opened with, so a new SetFolder takes effect at the next
    // ledger call.
    std::optional<std::string> Opened() {
        if (folder.empty()) return "no records folder for the serial ledger";
        if (ledger.IsOpen() && openedFolder == folder) return std::nullopt;
        if (auto error = ledger.Open(folder)) return "the serial ledger cannot be used: " + *error;
        openedFolder = folder;
        return std::nullopt;
    }

    // The stream's next values, durably taken; a plant series leases a
    // block when its leased numbers are used up. The last line of defence:
    // a value that a good chip already holds (the ledger's uses, else the
    // records database) is burned, and the values before it alone are
    // handed out.
    Batch Reserve(const ledger::Scheme& scheme, int stream, size_t count) {
        Batch batch;
        if (auto error = Opened()) {
            batch.error = *error;
            return batch;
        }
        // The first attempt uses numbers the ledger already owns. For a plant series, an empty
        // result means the leased block is used up: one block is leased, recorded with AddLease,
        // and the reserve is tried once more. The first error is cleared so that only the retry's
        // error remains.
        batch.values = ledger.Reserve(scheme.Series, stream, count, batch.error);
        if (batch.values.empty() && scheme.Plant && lease) {
            const Lease leased = lease(scheme);
            if (!leased.Error.empty()) {
                batch.error = "plant series " + scheme.Series + ": " + leased.Error;
                return batch;
            }
            if (auto error = ledger.AddLease(scheme.Series, leased.First, leased.Last)) {
                batch.error = *error;
                return batch;
            }
            batch.error.clear();
            batch.values = ledger.Reserve(scheme.Series, stream, count, batch.error);
        }
        // Example: five values reserved, and the third is held by a good chip. The third through
        // fifth are noted as burned, the batch shrinks to the first two, and the error names the
        // third. Values without a number are not checked.
        for (size_t i = 0; i < batch.values.size(); ++i) {
            const ledger::Value& value = batch.values[i];
            if (!value.Number) continue;
            std::optional<std::string> holder;
            // The ledger's own record of good uses is asked first. The records database is asked
            // only when the ledger knows of none.
            if (auto uuid = ledger.GoodHolder(value.Series, *value.Number)) holder = "record " + *uuid;
            if (!holder && lookup) holder = lookup(value.Series, *value.Number);
            if (!holder) continue;
            const std::string why = "serial number " + value.Text() + " of series " + value.Series +
                                    " is already in a good chip (" + *holder + ")";
            for (size_t j = i; j < batch.values.size(); ++j)
                ledger.NoteBurned(batch.values[j], j == i ? "already in a good chip (" + *holder + ")"
                                                          : "reserved behind a number already in a good chip");
            batch.values.resize(i);
            batch.error = why;
            break;
        }
        // The ledger's findings about its file travel with the batch, so the UI thread can log
        // them through Noted.
        batch.notes = ledger.TakeNotes();
        return batch;
    }
};

SerialSupply::SerialSupply() : shared_(std::make_shared<Shared>()) {}

// TopUp events still queued check this shared flag before touching any member, because they may
// run after the supply is gone.
SerialSupply::~SerialSupply() { *alive_ = false; }

template <typename Result>
Result SerialSupply::Call(std::function<Result(Shared&)> job) {
    // The promise is shared with the task, so a task that finishes after the wait has timed out
    // still has somewhere to put its value.
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    thread_.Enqueue([promise, job = std::move(job), shared = shared_] { promise->set_value(job(*shared)); });
    // A timeout returns a default Result, whose done flag is false. That is how callers tell a
    // late ledger from a real answer.
    if (future.wait_for(kLedgerWait) != std::future_status::ready) return Result{};
    return future.get();
}

void SerialSupply::SetFolder(std::string folder) {
    thread_.Enqueue([shared = shared_, folder = std::move(folder)] { shared->folder = folder; });
}

void SerialSupply::SetEvents(kit::EventQueue& events) {
    // The deleter does nothing because the queue is not owned. The shared_ptr only lets TopUp
    // tasks carry a handle to it.
    events_ = std::shared_ptr<kit::EventQueue>(&events, [](auto*) {});
}

void SerialSupply::SetGoodChipLookup(GoodChipLookup lookup) {
    thread_.Enqueue([shared = shared_, lookup = std::move(lookup)] { shared->lookup = lookup; });
}

void SerialSupply::SetPlantLease(PlantLease lease) {
    thread_.Enqueue([shared = shared_, lease = std::move(lease)] { shared->lease = lease; });
}

int SerialSupply::StreamOf(protocol::ChannelNumber channel) const {
    // With one start, every channel draws from stream 0. With four starts, each channel draws from
    // the stream of its own index.
    if (!admitted_ || admitted_->Starts.size() != 4) return 0;
    return channel.Index();
}

void SerialSupply::Forget() {
    admitted_.reset();
    // Bumping the generation makes any TopUp batch already in flight be ignored when it arrives.
    ++generation_;
    for (auto& values : atHand_) values.clear();
    asked_ = {};
    setAside_ = {};
    summary_.reset();
    if (Changed) Changed();
}

SerialSupply::Answer SerialSupply::Admit(const ledger::Scheme& scheme, bool force) {
    // An unchanged scheme returns at once without asking the ledger, and the values at hand are
    // kept.
    if (admitted_ && SameScheme(*admitted_, scheme)) return {true, false, SeriesLine()};
    struct Admitted {
        bool done = false;
        ledger::Admission admission;
        std::optional<ledger::SeriesSummary> summary;
        std::vector<std::string> notes;
    };
    const Admitted answer = Call<Admitted>([scheme, force](Shared& s) {
        Admitted a;
        a.done = true;
        if (auto error = s.Opened()) {
            a.admission.Message = *error;
            return a;
        }
        a.admission = s.ledger.Admit(scheme, force);
        if (a.admission.Ok) a.summary = s.ledger.Find(scheme.Series);
        a.notes = s.ledger.TakeNotes();
        return a;
    });
    // A late ledger is reported as a plain refusal, never as one that needs force.
    if (!answer.done) return {false, false, "the serial ledger did not answer in time"};
    for (const std::string& note : answer.notes)
        if (Noted) Noted(note);
    if (!answer.admission.Ok) return {false, answer.admission.NeedsForce, answer.admission.Message};
    // Forget runs before admitted_ is set, so the old scheme's values at hand are dropped and any
    // pending top-up for it is ignored.
    Forget();
    admitted_ = scheme;
    summary_ = answer.summary;
    if (Changed) Changed();
    return {true, false, answer.admission.Message};
}

std::vector<protocol::ChannelNumber> SerialSupply::Prepare(const std::vector<protocol::ChannelNumber>& channels,
                                                           std::string& error) {
    std::vector<protocol::ChannelNumber> prepared;
    if (!admitted_) {
        error = "no serial-number scheme is admitted";
        return prepared;
    }
    std::array<size_t, 4> needed{};
    // A channel that still holds a set-aside value needs none. Example with one start: channels 1,
    // 2 and 3, where 2 already has a value, give needed[0] = 2.
    for (const protocol::ChannelNumber channel : channels)
        if (!setAside_[channel.Index()]) ++needed[StreamOf(channel)];
    for (int stream = 0; stream < 4; ++stream) {
        if (needed[stream] <= atHand_[stream].size()) continue;
        // Example: 3 needed, 1 at hand, ahead 16. That reserves 18, and what this round does not
        // use stays at hand for later chips.
        const size_t count = needed[stream] - atHand_[stream].size() + ahead_;
        struct Reserved {
            bool done = false;
            Batch batch;
            std::optional<ledger::SeriesSummary> summary;
        };
        const Reserved reserved = Call<Reserved>([scheme = *admitted_, stream, count](Shared& s) {
            Reserved r{true, s.Reserve(scheme, stream, count), std::nullopt};
            if (s.ledger.IsOpen()) r.summary = s.ledger.Find(scheme.Series);
            return r;
        });
        // Each stream may overwrite error, so only the last stream's problem is reported. Values
        // that did arrive are still queued.
        if (!reserved.done) error = "the serial ledger did not answer in time";
        if (!reserved.batch.error.empty()) error = reserved.batch.error;
        for (const ledger::Value& value : reserved.batch.values) atHand_[stream].push_back(value);
        if (reserved.summary) summary_ = reserved.summary;
        for (const std::string& note : reserved.batch.notes)
            if (Noted) Noted(note);
    }
    for (const protocol::ChannelNumber channel : channels) {
        std::optional<ledger::Value>& aside = setAside_[channel.Index()];
        std::deque<ledger::Value>& values = atHand_[StreamOf(channel)];
        // A value set aside by an earlier Prepare and never taken stays with its channel.
        if (!aside && !values.empty()) {
            aside = std::move(values.front());
            values.pop_front();
        }
        if (aside) prepared.push_back(channel);
    }
    for (int stream = 0; stream < 4; ++stream)
        if (atHand_[stream].size() < kLowWater && error.empty()) TopUp(stream);
    if (Changed) Changed();
    return prepared;
}

void SerialSupply::TopUp(int stream) {
    // At most one request per stream is outstanding. With no event queue, or with ahead set to
    // zero, nothing is reserved ahead.
    if (!admitted_ || asked_[stream] || !events_ || ahead_ == 0) return;
    // With one start, only stream 0 is ever used.
    if (admitted_->Starts.size() != 4 && stream != 0) return;
    asked_[stream] = true;
    // The task captures this but touches members only in the posted event, after checking alive.
    thread_.Enqueue([this, shared = shared_, events = events_, alive = alive_, scheme = *admitted_, stream,
                     generation = generation_, ahead = ahead_] {
        Batch batch = shared->Reserve(scheme, stream, ahead);
        std::optional<ledger::SeriesSummary> summary;
        if (shared->ledger.IsOpen()) summary = shared->ledger.Find(scheme.Series);
        // This runs on the UI thread, where atHand_, asked_ and summary_ live.
        events->post([this, alive, stream, generation, batch = std::move(batch), summary = std::move(summary)] {
            // The values of a scheme given up meanwhile are gaps.
            if (!*alive || generation != generation_) return;
            asked_[stream] = false;
            for (const ledger::Value& value : batch.values) atHand_[stream].push_back(value);
            if (summary) summary_ = summary;
            for (const std::string& note : batch.notes)
                if (Noted) Noted(note);
            if (!batch.error.empty() && Refused) Refused(batch.error);
            if (Changed) Changed();
        });
    });
}

std::optional<ledger::Value> SerialSupply::Take(protocol::ChannelNumber channel) {
    std::optional<ledger::Value> value = std::move(setAside_[channel.Index()]);
    // The slot is reset explicitly because moving out of an optional leaves it engaged with a
    // moved-from value.
    setAside_[channel.Index()].reset();
    if (Changed) Changed();
    return value;
}

void SerialSupply::Used(const ledger::Value& value, const std::string& recordUuid, bool good) {
    thread_.Enqueue([shared = shared_, value, recordUuid, good] {
        // Opened returns nothing on success, so the use is recorded only when the ledger is
        // usable. Otherwise nothing is recorded.
        if (!shared->Opened()) shared->ledger.NoteUsed(value, recordUuid, good);
    });
}

std::string SerialSupply::SeriesLine() const {
    if (!admitted_) return {};
    std::string line = "series " + admitted_->Series;
    // The next number shown is stream 0's. With a list file, the ledger's next value is shown as a
    // line of the list; otherwise it is shown in hex.
    const std::deque<ledger::Value>& first = atHand_[0];
    std::optional<std::string> next;
    if (!first.empty()) {
        next = first.front().Text();
    } else if (summary_ && summary_->Next && !admitted_->ListFile.empty()) {
        next = "line " + std::to_string(*summary_->Next);
    } else if (summary_ && summary_->Next) {
        next = image::Hex8(*summary_->Next);
    }
    line += next ? ": next " + *next : ": used up";
    if (summary_ && summary_->Remaining) {
        // Example: the ledger reports 980 remaining, 14 values are at hand and 2 are set aside,
        // giving "996 left". Reserved values not yet handed out count as left.
        uint64_t left = *summary_->Remaining;
        for (const auto& values : atHand_) left += values.size();
        for (const auto& aside : setAside_) left += aside ? 1 : 0;
        line += ", " + std::to_string(left) + " left";
    }
    return line;
}

}  // namespace app
