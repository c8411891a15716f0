// The journal's bytes: each line sealed with the CRC-32 of its body, text
// fields escaped; a ledger's first entries byte for byte.
#include <gtest/gtest.h>

#include "LedgerFixture.h"
#include "ledger/JournalLine.h"

namespace {

using ledger_test::LedgerFolder;
using ledger_test::Numbers;

TEST(Journal, LinesAreSealedAndTextEscaped) {
    // The well-known CRC-32 check value for the nine digits.
    EXPECT_EQ(ledger::journal::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(ledger::journal::Crc32("R LINE-A 0 N 1 8001ff0 1000-1003"), 0xEDF14BE1u);
    // A sealed line is its body, a space, an asterisk, eight lowercase hex digits of the body's
    // CRC-32, and a line end.
    EXPECT_EQ(ledger::journal::Seal("rombex-serial-ledger 1"), "rombex-serial-ledger 1 *7bb7b624\n");
    EXPECT_EQ(ledger::journal::Unseal("rombex-serial-ledger 1 *7bb7b624\n"), "rombex-serial-ledger 1");
    // Refused in turn: a changed body, uppercase check digits, a check one digit short, no check
    // at all, and an empty line.
    for (const char* spoiled : {"rombex-serial-ledger 2 *7bb7b624\n", "rombex-serial-ledger 1 *7BB7B624\n",
                                "rombex-serial-ledger 1 *7bb7b62\n", "rombex-serial-ledger 1\n", ""})
        EXPECT_EQ(ledger::journal::Unseal(spoiled), std::nullopt) << spoiled;

    const std::string name = "工位 1 #2,%*\n";
    const std::string escaped = ledger::journal::Escape(name);
    // Space, comma, percent sign, asterisk and line end are written as %XX with uppercase hex; the
    // Chinese bytes and # stay as they are.
    EXPECT_EQ(escaped, "工位%201%20#2%2C%25%2A%0A");
    EXPECT_EQ(ledger::journal::Unescape(escaped), name);
    // An escape cut short and an escape with a non-hex digit are both refused.
    EXPECT_EQ(ledger::journal::Unescape("%2"), std::nullopt);
    EXPECT_EQ(ledger::journal::Unescape("%G0"), std::nullopt);
}

TEST_F(LedgerFolder, TheJournalByteForByte) {
    auto ledger = Open();
    ASSERT_TRUE(ledger->Admit(Numbers("LINE-A", {0x1000}), false).Ok);
    std::string error;
    const auto values = ledger->Reserve("LINE-A", 0, 2, error);
    ASSERT_EQ(values.size(), 2u);
    // The number comes out as four bytes, high byte first.
    EXPECT_EQ(values[0].Bytes, (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x00}));
    ledger->NoteUsed(values[0], "0f8e2a7c-3b1d-4c5e-9a6f-112233445566", true);
    ledger->NoteBurned(values[1], "unit pulled");
    // Each call adds one sealed line in call order: the series definition from Admit, the
    // reservation of 0x1000 to 0x1001, the use with its holder, and the burn with its reason
    // escaped.
    EXPECT_EQ(Journal(),
              "rombex-serial-ledger 1 *7bb7b624\n"
              "S LINE-A a=8001ff0 be=1 st=1 s=1000 n=1000 *5a6c9e4c\n"
              "R LINE-A 0 N 1 8001ff0 1000-1001 *03ff2acd\n"
              "U LINE-A 0 N 1000 0f8e2a7c-3b1d-4c5e-9a6f-112233445566 1 *f9162d01\n"
              "B LINE-A 0 N 1001 unit%20pulled *db132252\n");
}

}  // namespace
