#pragma once
// The serial numbers a running program hands to its chips, from the
// station's ledger (ledger::Ledger). The ledger lives on a thread of its
// own, so that neither a disk nor the plant database holds the UI thread
// per chip: values are reserved ahead, durably, in small batches, and each
// chip takes the next one at hand. The UI thread waits only when a scheme
// is admitted and when no value is at hand for a chip about to start.
//
// A value taken is the chip's whatever happens next; values reserved and
// never taken are gaps when the program ends or the scheme changes.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/RecordsThread.h"
#include "kit/EventQueue.h"
#include "ledger/Ledger.h"
#include "protocol/ChannelNumber.h"

namespace app {

class SerialSupply {
public:
    // What the records database knows: the good chip of the series that
    // holds the number, as a text naming its record (time, station,
    // channel), or nothing. Called on the ledger's thread.
    using GoodChipLookup = std::function<std::optional<std::string>(const std::string& series, uint32_t number)>;
    // A plant series' next block, leased from the plant database: first
    // and last, or the reason there is none. Called on the ledger's thread.
    struct Lease {
        uint32_t First = 0, Last = 0;
        std::string Error;  // empty: leased
    };
    using PlantLease = std::function<Lease(const ledger::Scheme& series)>;

    SerialSupply();
    ~SerialSupply();
    SerialSupply(const SerialSupply&) = delete;
    SerialSupply& operator=(const SerialSupply&) = delete;

    // The records' folder (with its trailing separator), where the ledger
    // file lies; the ledger is opened again when it changes.
    void SetFolder(std::string folder);
    // The UI thread's queue, through which batches reserved ahead arrive.
    void SetEvents(kit::EventQueue& events);
    void SetGoodChipLookup(GoodChipLookup lookup);
    void SetPlantLease(PlantLease lease);

    struct Answer {
        bool Ok = false;
        bool NeedsForce = false;
        std::string Message;
    };
    // Admits the scheme for the chips that follow (waits for the ledger).
    // The same scheme as the one admitted is admitted again at once.
    Answer Admit(const ledger::Scheme& scheme, bool force);
    // The scheme admitted last; none before the first.
    const std::optional<ledger::Scheme>& Admitted() const { return admitted_; }
    // Forgets the admitted scheme (a new job): the values at hand are gaps.
    void Forget();

    // Sets a value aside for each of the channels about to start a chip
    // (waits for the ledger only when too few are at hand). The channels
    // that get none are left out of the returned list, and why is in
    // error.
    std::vector<protocol::ChannelNumber> Prepare(const std::vector<protocol::ChannelNumber>& channels,
                                                 std::string& error);
    // The value set aside for the channel by Prepare, not yet taken.
    const ledger::Value* SetAside(protocol::ChannelNumber channel) const {
        return setAside_[channel.Index()] ? &*setAside_[channel.Index()] : nullptr;
    }
    // The value set aside for the channel by Prepare, taken.
    std::optional<ledger::Value> Take(protocol::ChannelNumber channel);

    // The value's fate, once its chip's record is written: good or not.
    void Used(const ledger::Value& value, const std::string& recordUuid, bool good);

    // "series LINE-A: next 0x00001004, 996 left" (values at hand counted as
    // handed out); empty when nothing is admitted.
    std::string SeriesLine() const;
    // Called on the UI thread when SeriesLine changes.
    std::function<void()> Changed;
    // A batch reserved ahead could not be had: why (the log line).
    std::function<void(const std::string&)> Refused;
    // What the ledger found wrong with its file (a damaged line skipped, a
    // torn last line cut): the log line.
    std::function<void(const std::string&)> Noted;

    // How many values are reserved ahead at a time (by default kBatch), and
    // the count at hand below which the next batch is asked for. A command
    // that programs one round of chips and ends reserves none ahead: what
    // it would reserve would only be gaps.
    void SetAhead(size_t count) { ahead_ = count; }
    static constexpr size_t kBatch = 16;
    static constexpr size_t kLowWater = 6;

private:
    struct Shared;
    struct Batch {
        std::vector<ledger::Value> values;
        std::string error;
        std::vector<std::string> notes;  // what the ledger found wrong with its file
    };
    int StreamOf(protocol::ChannelNumber channel) const;
    // Runs the job on the ledger's thread and waits for it.
    template <typename Result>
    Result Call(std::function<Result(Shared&)> job);
    void TopUp(int stream);

    size_t ahead_ = kBatch;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<kit::EventQueue> events_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<ledger::Scheme> admitted_;
    unsigned generation_ = 0;  // a batch asked for before the scheme changed is not taken
    std::array<std::deque<ledger::Value>, 4> atHand_;
    std::array<bool, 4> asked_{};
    std::array<std::optional<ledger::Value>, 4> setAside_;
    std::optional<ledger::SeriesSummary> summary_;
    // Last: ended (drained) first.
    RecordsThread thread_;
};

}  // namespace app
