// A series from a list file: each line's value used once, in line order;
// a list whose used lines changed is refused; secret values never leave
// the file.
#include <gtest/gtest.h>

#include <fstream>

#include "LedgerFixture.h"
#include "ledger/ListFile.h"

namespace {

using ledger_test::LedgerFolder;

class ListSeries : public LedgerFolder {
protected:
    // Writes or replaces a file in the test folder and returns its path.
    std::string WriteList(const std::string& text, const std::string& name = "macs.txt") {
        const std::string path = dir.folder() + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    // A list series named MACS: no starts or step, just the list file and whether its values are
    // secret.
    ledger::Scheme ListScheme(const std::string& path, bool secret = false) {
        ledger::Scheme scheme;
        scheme.On = true;
        scheme.Series = "MACS";
        scheme.ListFile = path;
        scheme.Secret = secret;
        return scheme;
    }

    // Each value as its list line number, a colon, and its text.
    static std::vector<std::string> Texts(const std::vector<ledger::Value>& values) {
        std::vector<std::string> texts;
        for (const auto& v : values) texts.push_back(std::to_string(v.ListLine) + ":" + v.Text());
        return texts;
    }
};

TEST_F(ListSeries, LinesInOrderEachOnceAcrossARestart) {
    const std::string path =
        WriteList("# MAC addresses, batch 7\n00:11:22:33:44:55\n\n00-11-22-33-44-56\r\n  001122334457  \n");
    {
        auto ledger = Open();
        const auto admitted = ledger->Admit(ListScheme(path), false);
        EXPECT_TRUE(admitted.Ok);
        EXPECT_EQ(admitted.Message, "series MACS: new, list " + path + ", 3 values");
        std::string error;
        // A list has a single stream: stream 2 is asked for, but the values report stream 0.
        const auto values = ledger->Reserve("MACS", 2, 2, error);
        // Values are shown with their separators and padding removed.
        EXPECT_EQ(Texts(values), (std::vector<std::string>{"2:001122334455", "4:001122334456"}));
        ASSERT_EQ(values.size(), 2u);
        EXPECT_EQ(values[0].Bytes, (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
        EXPECT_EQ(values[0].Stream, 0);
        EXPECT_EQ(ledger->NoteUsed(values[0], "", false), std::nullopt);
    }
    auto ledger = Open();
    EXPECT_EQ(ledger->Admit(ListScheme(path), false).Message, "series MACS: next line 5 of " + path);
    std::string error;
    EXPECT_EQ(Texts(ledger->Reserve("MACS", 0, 5, error)), (std::vector<std::string>{"5:001122334457"}));
    EXPECT_TRUE(ledger->Reserve("MACS", 0, 1, error).empty());
    EXPECT_EQ(error, "series MACS is used up (list " + path + ")");
    const auto summary = ledger->Find("MACS");
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(summary->Remaining, 0u);
    ASSERT_EQ(summary->BurnedValues.size(), 2u);
    EXPECT_EQ(summary->BurnedValues[0].Text, "001122334455");
    EXPECT_EQ(summary->BurnedValues[0].Reason, "chip failed");
    EXPECT_EQ(summary->BurnedValues[1].Reason, "reserved, not used");

    // Lines added at the end are new values; a used line changed is refused.
    WriteList("# MAC addresses, batch 7\n00:11:22:33:44:55\n\n00-11-22-33-44-56\r\n  001122334457  \n001122334458\n");
    // The list is read again on Reserve, so a line added at the end is handed out without a
    // restart.
    EXPECT_EQ(Texts(ledger->Reserve("MACS", 0, 1, error)), (std::vector<std::string>{"6:001122334458"}));
    WriteList("# MAC addresses, batch 7\n00:11:22:33:44:55\n\n00-11-22-33-44-5F\n001122334457\n001122334458\n");
    EXPECT_TRUE(ledger->Reserve("MACS", 0, 1, error).empty());
    EXPECT_EQ(error, "list " + path + " changed: line 4 was used and is now different");
    auto restarted = Open();
    const auto refused = restarted->Admit(ListScheme(path), false);
    EXPECT_FALSE(refused.Ok);
    // The refusal holds across a restart.
    EXPECT_EQ(refused.Message, "list " + path + " changed: line 4 was used and is now different");
}

TEST_F(ListSeries, SecretValuesStayInTheirFile) {
    const std::string key1 = "00112233445566778899AABBCCDDEEFF", key2 = "FFEEDDCCBBAA99887766554433221100";
    const std::string path = WriteList(key1 + "\n" + key2 + "\n", "keys.txt");
    auto ledger = Open();
    ASSERT_TRUE(ledger->Admit(ListScheme(path, true), false).Ok);
    std::string error;
    const auto values = ledger->Reserve("MACS", 0, 1, error);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].Bytes.size(), 16u);
    // A secret value's text shows its line number and SHA-256 in place of the value itself.
    EXPECT_EQ(values[0].Text(), "line 1 sha256:" + values[0].Sha256);
    ledger->NoteBurned(values[0], "chip failed");
    const auto summary = ledger->Find("MACS");
    ASSERT_EQ(summary->BurnedValues.size(), 1u);
    EXPECT_EQ(summary->BurnedValues[0].Text, values[0].Text());
    const std::string journal = Journal();
    // The journal may hold neither key, in upper or lower case.
    for (const std::string& key : {key1, key2}) {
        std::string lower = key;
        for (char& c : lower) c = static_cast<char>(std::tolower(c));
        EXPECT_EQ(journal.find(key), std::string::npos);
        EXPECT_EQ(journal.find(lower), std::string::npos);
    }
}

TEST_F(ListSeries, NumberListsAndListsThatCannotBeUsed) {
    // Numbers: four bytes in the scheme's order.
    ledger::ListFileContent content;
    // Read without a scheme: numbers in decimal or hex, up to 4294967295.
    ASSERT_EQ(ledger::ReadListFile(WriteList("1\n0x1000\n4294967295\n"), false, content), std::nullopt);
    ASSERT_EQ(content.Values.size(), 3u);
    EXPECT_EQ(content.Values[1].Number, 0x1000u);
    // 0x1000 comes out as 00 10 00 00, low byte first.
    EXPECT_EQ(content.Values[1].Bytes, (std::vector<uint8_t>{0x00, 0x10, 0x00, 0x00}));
    // Digits that pair up read as bytes when the list holds bytes.
    ASSERT_EQ(ledger::ReadListFile(WriteList("AABBCC\n112233\n"), true, content), std::nullopt);
    // The second read replaces the values of the first.
    EXPECT_EQ(content.Values[1].Bytes, (std::vector<uint8_t>{0x11, 0x22, 0x33}));
    // Byte values carry no number.
    EXPECT_FALSE(content.Values[1].Number.has_value());

    const std::string longLine(4097, '1');
    const struct {
        const char* what;
        std::string text;
        std::string message;  // after "list PATH: "
    } cases[] = {
        {"lengths differ", "001122\n00112233\n", "line 2 has 4 bytes; line 1 has 3"},
        {"a value repeats", "00:11:22\n#\n00-11-22\n", "line 3 repeats the value of line 1"},
        {"a number among bytes", "0011AA\n0x10\n", "line 2: a number in a list of hexadecimal bytes (line 1 on)"},
        {"not a value", "00:11:2\n", "line 1: not a number or hexadecimal bytes"},
        {"a long line", "1\n" + longLine + "\n", "line 2 is longer than 4096 bytes"},
        {"nothing in it", "# none yet\n\n", "holds no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteList(c.text, "bad.txt");
        EXPECT_EQ(ledger::ReadListFile(path, true, content), "list " + path + ": " + c.message);
    }
    const std::string big = dir.folder() + "big.txt";
    // The file is extended to one byte past the size limit.
    std::filesystem::resize_file(WriteList("", "big.txt"), ledger::kMaxListFileBytes + 1);
    EXPECT_EQ(ledger::ReadListFile(big, true, content), "list " + big + ": larger than 16 MiB");
    // A folder is refused as not a regular file.
    EXPECT_EQ(ledger::ReadListFile(dir.folder(), true, content), "list " + dir.folder() + ": not a regular file");
}

}  // namespace
