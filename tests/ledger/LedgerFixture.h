/*
 * Test support for the ledger: each LedgerFolder test gets its own temporary folder, and each Open
 * makes a separate Ledger object on that folder, standing for one program of the station. Numbers
 * builds a numeric scheme in one call. Journal and WriteJournal read and replace the ledger file's
 * raw bytes so tests can inspect or damage it. Take and Refusal wrap Reserve for the success and
 * failure cases.
 */
#pragma once
// A ledger folder of its own, and schemes and reservations in few words.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ledger/Ledger.h"
#include "support/TempDir.h"

namespace ledger_test {

// A numeric series that is switched on, with one start per stream, a step, and an optional last
// number.
inline ledger::Scheme Numbers(const std::string& series, std::vector<uint32_t> starts, uint32_t step = 1,
                              std::optional<uint32_t> last = std::nullopt) {
    ledger::Scheme scheme;
    scheme.On = true;
    scheme.Series = series;
    scheme.Starts = std::move(starts);
    scheme.Step = step;
    scheme.Last = last;
    return scheme;
}

class LedgerFolder : public ::testing::Test {
protected:
    testing_support::TempDir dir;

    // A ledger object on the folder: a program of the station, started.
    std::unique_ptr<ledger::Ledger> Open() {
        auto ledger = std::make_unique<ledger::Ledger>();
        // Open reports failure as an error string and success as nullopt.
        const auto error = ledger->Open(dir.folder());
        EXPECT_EQ(error, std::nullopt);
        return ledger;
    }

    // The folder path and the ledger file name are joined with no separator added between them.
    std::string JournalPath() const { return dir.folder() + ledger::kLedgerFileName; }

    std::string Journal() const {
        std::ifstream in(JournalPath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void WriteJournal(const std::string& text) const {
        std::ofstream out(JournalPath(), std::ios::binary | std::ios::trunc);
        out << text;
    }

    static std::vector<uint32_t> Take(ledger::Ledger& ledger, const std::string& series, int stream, size_t count) {
        std::string error;
        std::vector<uint32_t> numbers;
        for (const auto& value : ledger.Reserve(series, stream, count, error)) {
            EXPECT_TRUE(value.Number.has_value());
            // A value without a number is recorded as 0 after the failed expectation, so the test
            // keeps going.
            numbers.push_back(value.Number.value_or(0));
        }
        return numbers;
    }

    static std::string Refusal(ledger::Ledger& ledger, const std::string& series, int stream = 0) {
        std::string error;
        // Expects Reserve to hand out nothing and returns the reason it gave.
        EXPECT_TRUE(ledger.Reserve(series, stream, 1, error).empty());
        return error;
    }
};

}  // namespace ledger_test
