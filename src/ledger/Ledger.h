#pragma once
// The station's serial ledger: every value a chip is about to get is taken
// here first, durably, and never handed out again by this station, whatever
// happens next (the chip fails, the unit is pulled, the process is killed).
// Values may be reserved ahead; a reserved value lost to a crash is a gap.
// Gaps are allowed; a repeat never is.
//
// The ledger is an append-only journal, serials.ledger in the records'
// folder: each entry one line with its own check, flushed to the disk
// (fsync, FlushFileBuffers) before the call that wrote it returns, so the
// same guarantees hold on every system. Several programs of one station
// (the window and a command line) share it: each action takes the file's
// lock and first reads what the others appended. A torn last line (a crash
// in the middle of a write) is ignored when read and cut under the lock.
//
// Not thread-safe: one thread at a time (the records thread, or a command
// line that waits for it).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ledger/Scheme.h"
#include "ledger/Value.h"

namespace ledger {

inline constexpr const char* kLedgerFileName = "serials.ledger";

struct Admission {
    bool Ok = false;
    // Refused only for want of the engineer's confirmation (--serial-force):
    // an overlap with another series' values at the same address, or a
    // series run with another address, step or byte order.
    bool NeedsForce = false;
    // Ok: the line for the log and the production view ("series LINE-A:
    // next 0x00001004", "series LINE-A: new, first 0x00001000");
    // refused: why, naming the next free number where there is one.
    std::string Message;
};

struct Burned {
    std::string Text;  // the value (Value::Text)
    // "chip failed", the reason NoteBurned gave, or "reserved, not used"
    // (reserved by a program that never told its fate: a gap).
    std::string Reason;
};

struct SeriesSummary {
    Scheme Definition;
    std::optional<uint32_t> Next;  // stream 0's (a list: its next line); nullopt when used up
    // Each stream's next number (a list series: its next line), and
    // whether the stream is used up (its StreamNext is then 0).
    std::vector<uint32_t> StreamNext;
    std::vector<bool> StreamUsedUp;
    uint64_t Taken = 0;  // values reserved so far
    uint64_t Good = 0;   // values in good chips
    // Taken and in no good chip, in the values' order; what this object
    // reserved and still awaits is not among them.
    std::vector<Burned> BurnedValues;
    // Values left after Next (a plant series: in its leases; a list: its
    // unused lines); none: no end (no last number).
    std::optional<uint64_t> Remaining;
    bool Ended = false;  // `serials end`
};

class Ledger {
public:
    Ledger();
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    // Opens (or creates) the journal in the folder (its path ends in a
    // separator); an error text when it cannot be used (the folder is
    // missing, the file is not a ledger, or a newer program wrote it).
    std::optional<std::string> Open(const std::string& folder);
    bool IsOpen() const;
    const std::string& Path() const;

    // May the scheme run? A scheme SchemeError refuses is refused. The
    // same series with its own first numbers continues after its last
    // taken value; a different start inside the values already taken is
    // refused (naming the next free number); a start beyond them moves the
    // stream on. A new series whose numbers overlap another series' taken
    // numbers at the same address, or a known series named with another
    // address, step or order, needs force. What is admitted is written
    // durably (the series' definition, a moved start). An ended series,
    // and one whose every stream is used up, is refused; a scheme that is
    // off is admitted without a word. A list series' file is read and its
    // used lines checked here.
    Admission Admit(const Scheme& scheme, bool force);

    // Takes up to count values (at most 1024 a call) of the series'
    // stream, durably, before it returns (a list series: the next unused
    // lines, checked against the file). A series with one start has one
    // stream that every channel draws from: stream is then ignored. Values
    // any other number series at the address took are stepped over, unless
    // the series was forced over them. Empty with the reason in error when
    // none is left (the series is used up or ended, a plant series has no
    // leased block left: "plant series NAME: no leased numbers left", the
    // list changed).
    std::vector<Value> Reserve(const std::string& series, int stream, size_t count, std::string& error);

    // A plant series' block leased from the plant database: its numbers
    // become the series' to hand out.
    std::optional<std::string> AddLease(const std::string& series, uint32_t first, uint32_t last);

    // The fate of a value handed out: the record of the chip that got it,
    // and whether that chip is good. An error text when it could not be
    // written (the value stays taken either way).
    std::optional<std::string> NoteUsed(const Value& value, const std::string& recordUuid, bool good);
    // A value taken and then not written into any chip.
    std::optional<std::string> NoteBurned(const Value& value, const std::string& reason);

    // The record uuid of a good chip of the series holding the number, as
    // the ledger knows it.
    std::optional<std::string> GoodHolder(const std::string& series, uint32_t number) const;

    std::vector<SeriesSummary> List() const;
    std::optional<SeriesSummary> Find(const std::string& series) const;
    // Ends a series: nothing more is handed out from it.
    std::optional<std::string> End(const std::string& series);

    // What the ledger found wrong with its journal since the last call, for
    // the log: damaged lines skipped (the values the readable lines name
    // stay taken), a torn last line cut.
    std::vector<std::string> TakeNotes();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ledger
