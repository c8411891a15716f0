// The settings files' INI codec: what it reads, what it refuses and the
// exact fault lines an operator gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/Ini.h"
#include "support/TempDir.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Flattens the parsed entries into key/value pairs so one EXPECT_EQ can check both content and
// order; the line number each entry carries is dropped.
Entries EntriesOf(const kit::IniDocument& document) {
    Entries entries;
    for (const kit::IniEntry& entry : document.entries) entries.emplace_back(entry.key, entry.value);
    return entries;
}

// Keeps only the fault texts, in the order the parser reported them; every clean case expects this
// to be empty.
std::vector<std::string> ErrorsOf(const kit::IniDocument& document) {
    std::vector<std::string> errors;
    for (const kit::IniError& error : document.errors) errors.push_back(error.text);
    return errors;
}

// Keys come back joined as "section/key", and a key given before any header keeps its bare name,
// as "top" shows; values are trimmed at both ends but keep inner blanks, '=' and ';'.
TEST(Ini, ReadsSectionsKeysAndComments) {
    struct Case {
        const char* name;
        std::string text;
        Entries entries;
    };
    const std::vector<Case> cases{
        {"LF, comments, blanks trimmed",
         "; a comment\n# another\n\n[ports]\n  pattern =  /dev/ttyUSB*  \n[link]\nreplyOnDelimiter=on\n",
         {{"ports/pattern", "/dev/ttyUSB*"}, {"link/replyOnDelimiter", "on"}}},
        {"CRLF and a byte-order mark", "\xEF\xBB\xBF[ports]\r\npattern = COM3\r\n", {{"ports/pattern", "COM3"}}},
        {"no line end at the end, tabs", "[a]\n\tb\t=\tc d", {{"a/b", "c d"}}},
        {"a key before any section, an empty value",
         "top =\n[s]\nk = x = y ; not a comment",
         {{"top", ""}, {"s/k", "x = y ; not a comment"}}},
        {"a section given twice gathers its keys",
         "[s]\na=1\n[t]\nb=2\n[ s ]\nc=3\n",
         {{"s/a", "1"}, {"t/b", "2"}, {"s/c", "3"}}},
        {"UTF-8 values", "[s]\nname = 编程器 ✓\n", {{"s/name", "编程器 ✓"}}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        // The file name only ever appears in fault texts, so here it matters only that none are
        // produced.
        const kit::IniDocument document = kit::ParseIni(c.text, "s.ini");
        EXPECT_EQ(EntriesOf(document), c.entries) << c.name;
        EXPECT_EQ(ErrorsOf(document), std::vector<std::string>{}) << c.name;
    }
}

// Each malformed text must give exactly one fault, prefixed "file:line:", and must cost only that
// line, so a following "ok = 1" is still read.
TEST(Ini, FaultsNameFileAndLineAndCostOnlyTheirLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases{
        {"[s]\njust words\nok = 1\n", "s.ini:2: expected 'key = value', '[section]' or a comment"},
        {"[s\n", "s.ini:1: a section header ends with ']'"},
        {"[]\n", "s.ini:1: '' is not a section name (letters, digits, '.', '_' and '-')"},
        {"[a/b]\n", "s.ini:1: 'a/b' is not a section name (letters, digits, '.', '_' and '-')"},
        {"[s]\n= 1\nok = 1\n", "s.ini:2: '' is not a key name (letters, digits, '.', '_' and '-')"},
        {"[s]\nmy key = 1\nok = 1\n", "s.ini:2: 'my key' is not a key name (letters, digits, '.', '_' and '-')"},
        {"[s]\nok = 1\nok = 2\n", "s.ini:3: 's/ok' given again (first on line 2, which is kept)"},
        {"[s]\nbad = \xC3\x28\nok = 1\n", "s.ini:2: not UTF-8 text, or a control character"},
        {"[s]\nbad = \xED\xA0\x80\nok = 1\n", "s.ini:2: not UTF-8 text, or a control character"},  // a surrogate
        {"[s]\nbad = \xC0\xAF\nok = 1\n", "s.ini:2: not UTF-8 text, or a control character"},      // overlong
        {std::string("[s]\nbad = a\0b\nok = 1\n", 20), "s.ini:2: not UTF-8 text, or a control character"},
        {"[s]\nbad = " + std::string(kit::kMaxIniLineBytes, 'x') + "\nok = 1\n",
         "s.ini:2: line longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        const kit::IniDocument document = kit::ParseIni(c.text, "s.ini");
        EXPECT_EQ(ErrorsOf(document), std::vector<std::string>{c.error}) << c.text.substr(0, 40);
        // Only cases with a line after the faulty one can show the parser carried on; the bare
        // header cases end at their bad line.
        if (c.text.find("ok = 1") != std::string::npos)
            EXPECT_NE(document.Find("s/ok"), nullptr) << "the next line is still read: " << c.text.substr(0, 40);
    }
    // Keys under a bad header are not taken for those of the section before.
    for (const char* header : {"[bad name]", "[t"}) {
        const kit::IniDocument document = kit::ParseIni("[s]\na = 1\n" + std::string(header) + "\nb = 2\n", "s.ini");
        EXPECT_EQ(EntriesOf(document), (Entries{{"s/a", "1"}})) << header;
        ASSERT_EQ(document.errors.size(), 2u) << header;
        EXPECT_EQ(document.errors[1].text, "s.ini:4: key 'b' under a bad section header") << header;
    }
}

TEST(Ini, TypedValues) {
    const kit::IniDocument document = kit::ParseIni(
        "[b]\nt1=true\nt2=YES\nt3=On\nt4=1\nf1=false\nf2=No\nf3=off\nf4=0\nbad=maybe\n"
        "[i]\nzero=0\nneg=-5\nplus=+7\nmax=100\nover=101\nhex=0x10\nspace=1 2\nsign=-\nhuge=99999999999999999999\n",
        "s.ini");
    // The words are matched without regard to case: "YES" and "On" both read as true.
    for (const char* key : {"b/t1", "b/t2", "b/t3", "b/t4"})
        EXPECT_EQ(kit::IniBool(document, *document.Find(key)).value, true) << key;
    for (const char* key : {"b/f1", "b/f2", "b/f3", "b/f4"})
        EXPECT_EQ(kit::IniBool(document, *document.Find(key)).value, false) << key;
    // An unknown word yields false together with a fault naming file, line, key and text, so a
    // caller tells a refusal from a real false by the error.
    const auto bad = kit::IniBool(document, *document.Find("b/bad"));
    EXPECT_FALSE(bad.value);
    EXPECT_EQ(bad.error, "s.ini:10: b/bad: 'maybe' is not a yes/no value (true/false, yes/no, on/off, 1/0)");

    // The bounds -10 and 100 are inclusive: 100 passes, 101 is refused.
    const auto integer = [&](const char* key) { return kit::IniInteger(document, *document.Find(key), -10, 100); };
    EXPECT_EQ(integer("i/zero").value, 0);
    EXPECT_EQ(integer("i/neg").value, -5);
    EXPECT_EQ(integer("i/plus").value, 7);
    EXPECT_EQ(integer("i/max").value, 100);
    EXPECT_EQ(integer("i/over").error, "s.ini:16: i/over: '101' is not a whole number from -10 to 100");
    // Hex, an inner blank, a bare sign and a number too big for any integer all get the same range
    // text, and none gives a value.
    for (const char* key : {"i/hex", "i/space", "i/sign", "i/huge"}) {
        EXPECT_FALSE(integer(key).value) << key;
        EXPECT_NE(integer(key).error.find("is not a whole number from -10 to 100"), std::string::npos) << key;
    }
}

// The writer puts section-less keys first, then each section in order of first appearance with its
// keys gathered, a blank line between sections; an empty value is still written as "key = ".
TEST(Ini, WritesWhatReadsBackTheSame) {
    const std::vector<kit::IniEntry> entries{{"ports/pattern", "/dev/ttyUSB*", 0},
                                             {"link/replyOnDelimiter", "yes", 0},
                                             {"ports/other", "", 0},
                                             {"top", "1", 0}};
    std::string error;
    const auto text = kit::FormatIni(entries, error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(*text, "top = 1\n\n[ports]\npattern = /dev/ttyUSB*\nother = \n\n[link]\nreplyOnDelimiter = yes\n");
    // Reading the output back must give every pair in the order written.
    const kit::IniDocument back = kit::ParseIni(*text, "w.ini");
    EXPECT_EQ(
        EntriesOf(back),
        (Entries{
            {"top", "1"}, {"ports/pattern", "/dev/ttyUSB*"}, {"ports/other", ""}, {"link/replyOnDelimiter", "yes"}}));

    // Each entry that could not be read back as it stands is refused with a message: a line break
    // in the value, a leading blank, a space in the key, a key with two separators.
    for (const kit::IniEntry& bad : std::vector<kit::IniEntry>{
             {"s/k", "two\nlines", 0}, {"s/k", " padded", 0}, {"s/my key", "1", 0}, {"a/b/c", "1", 0}}) {
        EXPECT_FALSE(kit::FormatIni({bad}, error)) << bad.key << "=" << bad.value;
        EXPECT_FALSE(error.empty());
    }
    // The same key twice is refused as well, since a reader keeps only the first.
    EXPECT_FALSE(kit::FormatIni({{"s/k", "1", 0}, {"s/k", "2", 0}}, error));
}

// Missing is not an error and carries no faults; Unreadable carries one fault naming the path;
// Read still reports per-line faults alongside the entries.
TEST(Ini, FilesMissingTooLargeOrUnreadable) {
    testing_support::TempDir dir;
    const std::string missing = (dir.path() / "none.ini").string();
    const kit::IniFileRead none = kit::ReadIniFile(missing);
    EXPECT_EQ(none.state, kit::IniFileState::Missing);
    EXPECT_TRUE(none.document.errors.empty());

    const std::string big = (dir.path() / "big.ini").string();
    // One byte over kMaxIniFileBytes is enough to refuse the whole file, and the fault gives the
    // limit as 262144.
    std::ofstream(big) << std::string(kit::kMaxIniFileBytes + 1, '#');
    const kit::IniFileRead large = kit::ReadIniFile(big);
    EXPECT_EQ(large.state, kit::IniFileState::Unreadable);
    EXPECT_EQ(ErrorsOf(large.document), std::vector<std::string>{big + ": larger than 262144 bytes; not read"});

    // The folder itself is passed as the file and must be refused by type.
    const kit::IniFileRead folder = kit::ReadIniFile(dir.path().string());
    EXPECT_EQ(folder.state, kit::IniFileState::Unreadable);
    EXPECT_EQ(ErrorsOf(folder.document), std::vector<std::string>{dir.path().string() + ": not a regular file"});

    const std::string good = (dir.path() / "good.ini").string();
    std::ofstream(good) << "[s]\nk = v\nnonsense\n";
    const kit::IniFileRead read = kit::ReadIniFile(good);
    EXPECT_EQ(read.state, kit::IniFileState::Read);
    EXPECT_EQ(EntriesOf(read.document), (Entries{{"s/k", "v"}}));
    EXPECT_EQ(ErrorsOf(read.document),
              std::vector<std::string>{good + ":3: expected 'key = value', '[section]' or a comment"});
}

}  // namespace

// SetIniValue edits the text in place instead of writing it out anew, so comments, blank lines and
// other sections stay byte for byte; every result must parse cleanly and hold the new value.
TEST(Ini, SetsOneValueAndKeepsEveryOtherLine) {
    struct Case {
        const char* name;
        std::string text, expected;
    };
    // A new key goes right after the section's last entry, before any blank line; a missing
    // section is appended after a blank line, or with none in an empty file. CRLF ends are kept,
    // and an unterminated last line gets an end.
    const Case cases[] = {
        {"replaced in place", "; station\n[station]\nlocked = yes\nengineerPassword = old\n[ports]\npattern = x\n",
         "; station\n[station]\nlocked = yes\nengineerPassword = NEW\n[ports]\npattern = x\n"},
        {"added after the section's last entry", "[station]\nlocked = yes\n\n[ports]\npattern = x\n",
         "[station]\nlocked = yes\nengineerPassword = NEW\n\n[ports]\npattern = x\n"},
        {"section added", "[ports]\npattern = x", "[ports]\npattern = x\n\n[station]\nengineerPassword = NEW\n"},
        {"empty file", "", "[station]\nengineerPassword = NEW\n"},
        {"CRLF kept", "[station]\r\nlocked = yes\r\n", "[station]\r\nlocked = yes\r\nengineerPassword = NEW\r\n"},
        {"last line without its end", "[station]\nlocked = yes", "[station]\nlocked = yes\nengineerPassword = NEW\n"},
        {"header only", "[station]\n", "[station]\nengineerPassword = NEW\n"},
    };
    for (const Case& c : cases) {
        const std::string out = kit::SetIniValue(c.text, "station/engineerPassword", "NEW");
        EXPECT_EQ(out, c.expected) << c.name;
        const kit::IniDocument read = kit::ParseIni(out, "f");
        EXPECT_TRUE(read.errors.empty()) << c.name;
        ASSERT_NE(read.Find("station/engineerPassword"), nullptr) << c.name;
        EXPECT_EQ(read.Find("station/engineerPassword")->value, "NEW") << c.name;
    }
}
