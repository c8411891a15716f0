// The serial scheme file beside a job's project file.
#include <gtest/gtest.h>

#include <fstream>

#include "ledger/SchemeFile.h"
#include "support/TempDir.h"

namespace {

using ledger::Scheme;

const std::string kSha(64, 'a');

Scheme FullScheme() {
    Scheme s;
    s.On = true;
    s.Series = "LINE-A 2024";
    s.Address = 0x0800FF00;
    s.BigEndian = false;
    s.Step = 3;
    s.Starts = {0x1000, 0x2000, 0x3000, 0x4000};
    s.Last = 0x4FFF;
    s.ListFile = "keys/batch 7.txt";
    s.Secret = true;
    s.Plant = true;
    return s;
}

void ExpectSame(const Scheme& a, const Scheme& b) {
    EXPECT_EQ(a.On, b.On);
    EXPECT_EQ(a.Series, b.Series);
    EXPECT_EQ(a.Address, b.Address);
    EXPECT_EQ(a.BigEndian, b.BigEndian);
    EXPECT_EQ(a.Step, b.Step);
    EXPECT_EQ(a.Starts, b.Starts);
    EXPECT_EQ(a.Last, b.Last);
    EXPECT_EQ(a.ListFile, b.ListFile);
    EXPECT_EQ(a.Secret, b.Secret);
    EXPECT_EQ(a.Plant, b.Plant);
}

TEST(SchemeFile, TextIsVersionedAndReadsBackEveryField) {
    Scheme one;  // the defaults, one start, no last number
    one.Starts = {0xFFFFFFFF};
    for (const Scheme& scheme : {FullScheme(), one}) {
        std::string text;
        ASSERT_FALSE(ledger::SchemeFileText({scheme, kSha}, text));
        std::string error;
        const auto file = ledger::ParseSchemeFile(text, error);
        ASSERT_TRUE(file) << error;
        ExpectSame(file->Definition, scheme);
        EXPECT_EQ(file->ProjectSha256, kSha);
    }
    std::string text;
    ASSERT_FALSE(ledger::SchemeFileText({FullScheme(), kSha}, text));
    EXPECT_EQ(text,
              "rombexzoz-serial-scheme 1\n"
              "project-sha256 = " +
                  kSha +
                  "\n"
                  "on = yes\nseries = LINE-A 2024\naddress = 0x0800FF00\nbyte-order = little\nstep = 3\n"
                  "starts = 0x00001000,0x00002000,0x00003000,0x00004000\nlast = 0x00004FFF\n"
                  "list = keys/batch 7.txt\nsecret = yes\nplant = yes\n");
    Scheme broken = FullScheme();
    broken.Series = "A\nstep = 0";
    EXPECT_TRUE(ledger::SchemeFileText({broken, kSha}, text));
}

TEST(SchemeFile, DamagedFilesAreRefused) {
    std::string good;
    ASSERT_FALSE(ledger::SchemeFileText({FullScheme(), kSha}, good));
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "line 1"},
        {replaced("scheme 1", "scheme 2"), "another program's file or version"},
        {replaced("step = 3", "step = 65536"), "step"},
        {replaced("step = 3", "step = x"), "step"},
        {replaced("step = 3\n", ""), "no \"step\""},
        {good + "step = 3\n", "given twice"},
        {good + "colour = red\n", "unknown key"},
        {good + "no equals sign\n", "key = value"},
        {replaced("0x00004FFF", "0x100000000"), "last"},
        {replaced(",0x00004000", ""), "starts"},
        {replaced("on = yes", "on = 1"), "on"},
        {replaced("little", "middle"), "byte-order"},
        {replaced(kSha, "abc"), "project-sha256"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ledger::ParseSchemeFile(c.text, error)) << c.why;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(SchemeFile, BesideItsProjectOrNoneOrAnotherFiles) {
    testing_support::TempDir dir;
    const std::string project = dir.folder() + "JOB.PBK";
    EXPECT_EQ(ledger::SchemeFilePathFor(project), dir.folder() + "JOB.PBS");
    EXPECT_EQ(ledger::SchemeFilePathFor(dir.folder() + "job.pbk"), dir.folder() + "job.pbs");

    ledger::SchemeBeside none = ledger::ReadSchemeBeside(project, kSha);
    EXPECT_EQ(none.State, ledger::SchemeBeside::Kind::Missing);
    EXPECT_EQ(none.Message, "no serial scheme beside JOB.PBK: PC serial numbers off");

    ASSERT_FALSE(ledger::WriteSchemeBeside(project, {FullScheme(), kSha}));
    const ledger::SchemeBeside ok = ledger::ReadSchemeBeside(project, kSha);
    ASSERT_EQ(ok.State, ledger::SchemeBeside::Kind::Ok) << ok.Message;
    ExpectSame(ok.Definition, FullScheme());

    const ledger::SchemeBeside other = ledger::ReadSchemeBeside(project, std::string(64, 'b'));
    EXPECT_EQ(other.State, ledger::SchemeBeside::Kind::Refused);
    EXPECT_NE(other.Message.find("JOB.PBS"), std::string::npos) << other.Message;
    EXPECT_NE(other.Message.find("SHA-256 differs"), std::string::npos) << other.Message;

    std::ofstream(dir.folder() + "JOB.PBS", std::ios::trunc) << "rombexzoz-serial-scheme 1\non = maybe\n";
    const ledger::SchemeBeside damaged = ledger::ReadSchemeBeside(project, kSha);
    EXPECT_EQ(damaged.State, ledger::SchemeBeside::Kind::Refused);
    EXPECT_NE(damaged.Message.find("damaged"), std::string::npos) << damaged.Message;
}

}  // namespace
