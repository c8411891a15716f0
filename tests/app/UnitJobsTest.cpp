// The units' job file: its exact text, what is refused when read, and how
// two processes saving it keep each other's units; the configuration
// checksum that names a job's settings.
#include <gtest/gtest.h>

#include <fstream>

#include "app/UnitJobs.h"
#include "protocol/ConfigRecords.h"
#include "support/RecordFixture.h"
#include "support/TempDir.h"

namespace {

using app::HeldJob;
using app::UnitJob;

const HeldJob kUnit1{"/dev/ttyUSB0", "RombexZOZ V2.14", {"HC32F030K8TA", "a.hex", 0x1A2B, 0x00FF, 0xBEEF, "JOB-7"}};
const HeldJob kOdd{"COM3",
                   "Unit\twith\\odd\ntext\r",
                   {"芯片", "б.hex", 0, 0xFFFF, 0x0001, "a\tb", 0xFFFFFFFC, 0xFFFC, "LINE\tA", 0xFFFFFFFF}};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(UnitJobs, FileTextIsExactAndReadsBack) {
    const std::string text = app::UnitJobsText({kUnit1, kOdd});
    EXPECT_EQ(text,
              "rombexzoz units-job 3\n"
              "/dev/ttyUSB0\tRombexZOZ V2.14\tHC32F030K8TA\ta.hex\t0x1A2B\t0x00FF\t0xBEEF\tJOB-7\t-\t0\t\t0\n"
              "COM3\tUnit\\twith\\\\odd\\ntext\\r\t芯片\tб.hex\t0x0000\t0xFFFF\t0x0001\ta\\tb\t0xFFFFFFFC\t"
              "65532\tLINE\\tA\t4294967295\n");
    EXPECT_EQ(app::ParseUnitJobs(text), (std::vector<HeldJob>{kUnit1, kOdd}));
    EXPECT_EQ(app::ParseUnitJobs("rombexzoz units-job 3\n"), std::vector<HeldJob>{});
    // Saved by an editor with CRLF line ends: the same entries.
    EXPECT_EQ(app::ParseUnitJobs("rombexzoz units-job 3\r\n/dev/ttyUSB0\tRombexZOZ V2.14\tHC32F030K8TA\ta.hex\t0x1A2B\t"
                                 "0x00FF\t0xBEEF\tJOB-7\t-\t0\t\t0\r\n"),
              std::vector<HeldJob>{kUnit1});
    // The numbering's fields read strictly.
    for (const char* fields : {"0x1\t4\tS\t0", "0x00000001\t-4\tS\t0", "0x00000001\t4\tS\t4294967296", "x\t4\tS\t0"})
        EXPECT_FALSE(app::ParseUnitJobs(std::string("rombexzoz units-job 3\np\tu\tc\ti\t0x0001\t0x0002\t0x0003\tj\t") +
                                        fields + "\n"))
            << fields;
}

// A unit's own chips: each good one takes the next number of its
// numbering, counted in the file, so that a restart goes on from there.
TEST(UnitJobs, OwnSerialsFollowTheUnitsCountAcrossProcesses) {
    testing_support::TempDir dir;
    const std::string path = dir.folder() + app::kUnitJobsFileName;
    app::UnitJobStore store;
    store.SetPath(path);
    UnitJob numbered = kUnit1.Job;
    numbered.SerialFirst = 0x1002;  // channel 3 of a first number 0x1000, step 1
    numbered.SerialStep = 4;
    numbered.Series = "LINE-A";
    ASSERT_EQ(store.Set("p", "u", numbered), std::nullopt);
    ASSERT_EQ(store.Set("q", "v", kUnit1.Job), std::nullopt);  // no numbering known
    std::string error;
    EXPECT_EQ(store.TakeOwnSerial("p", "u", error), 0x1002u);
    EXPECT_EQ(store.TakeOwnSerial("p", "u", error), 0x1006u);
    EXPECT_EQ(store.TakeOwnSerial("q", "v", error), std::nullopt);
    EXPECT_EQ(store.TakeOwnSerial("nobody", "u", error), std::nullopt);
    app::UnitJobStore later;
    later.SetPath(path);
    ASSERT_EQ(later.Load(), std::nullopt);
    EXPECT_EQ(later.TakeOwnSerial("p", "u", error), 0x100Au);
    EXPECT_EQ(error, "");
    EXPECT_EQ(later.Find("p", "u")->Good, 3u);
}

TEST(UnitJobs, FilesWrittenBeforeTheJobNameAreStillRead) {
    HeldJob withoutName = kUnit1;
    withoutName.Job.Job.clear();
    EXPECT_EQ(app::ParseUnitJobs("rombexzoz units-job 1\n"
                                 "/dev/ttyUSB0\tRombexZOZ V2.14\tHC32F030K8TA\ta.hex\t0x1A2B\t0x00FF\t0xBEEF\n"),
              std::vector<HeldJob>{withoutName});
    HeldJob named = kUnit1;
    EXPECT_EQ(app::ParseUnitJobs("rombexzoz units-job 2\n"
                                 "/dev/ttyUSB0\tRombexZOZ V2.14\tHC32F030K8TA\ta.hex\t0x1A2B\t0x00FF\t0xBEEF\tJOB-7\n"),
              std::vector<HeldJob>{named});
    // Each version has its own field count: a line of the other is refused.
    EXPECT_FALSE(app::ParseUnitJobs("rombexzoz units-job 2\np\tu\tc\ti\t0x0001\t0x0002\t0x0003\n"));
    EXPECT_FALSE(app::ParseUnitJobs("rombexzoz units-job 3\np\tu\tc\ti\t0x0001\t0x0002\t0x0003\tj\n"));
    EXPECT_FALSE(app::ParseUnitJobs("rombexzoz units-job 1\np\tu\tc\ti\t0x0001\t0x0002\t0x0003\tj\n"));

    // An old file in place: read, and the next save writes the current version with the job's name.
    testing_support::TempDir dir;
    const std::string path = dir.folder() + app::kUnitJobsFileName;
    std::ofstream(path, std::ios::binary) << "rombexzoz units-job 1\np\tu\tc\ti\t0x0001\t0x0002\t0x0003\n";
    app::UnitJobStore store;
    store.SetPath(path);
    ASSERT_EQ(store.Load(), std::nullopt);
    EXPECT_EQ(store.Find("p", "u"), (UnitJob{"c", "i", 1, 2, 3, ""}));
    ASSERT_EQ(store.Set(kUnit1.Port, kUnit1.Unit, kUnit1.Job), std::nullopt);
    EXPECT_EQ(ReadAll(path),
              "rombexzoz units-job 3\np\tu\tc\ti\t0x0001\t0x0002\t0x0003\t\t-\t0\t\t0\n"
              "/dev/ttyUSB0\tRombexZOZ V2.14\tHC32F030K8TA\ta.hex\t0x1A2B\t0x00FF\t0xBEEF\tJOB-7\t-\t0\t\t0\n");
}

TEST(UnitJobs, ForeignOrSpoiledTextIsNoJobFile) {
    const std::string header = "rombexzoz units-job 1\n";
    const std::string good = "p\tu\tc\ti\t0x0001\t0x0002\t0x0003\n";
    std::string tooMany = header;
    for (size_t i = 0; i <= app::kUnitJobsMaxEntries; ++i) tooMany += "p" + std::to_string(i) + good.substr(1);
    const std::string cases[] = {
        "",
        "rombexzoz units-job 3\n" + good,                    // a later version
        "records\n" + good,                                  // another file
        header + "p\tu\tc\ti\t0x0001\t0x0002\n",             // a field short
        header + "p\tu\tc\ti\t0x0001\t0x0002\t0x0003\tx\n",  // one too many
        header + "p\tu\tc\ti\t0x00a1\t0x0002\t0x0003\n",     // lower-case digit
        header + "p\tu\tc\ti\t1\t0x0002\t0x0003\n",
        header + "p\tu\tc\ti\t0x10000\t0x0002\t0x0003\n",
        header + "p\tu\\x\tc\ti\t0x0001\t0x0002\t0x0003\n",  // unknown escape
        header + "p\tu\\\tc\ti\t0x0001\t0x0002\t0x0003\n",   // escape at the field's end
        header + "\tu\tc\ti\t0x0001\t0x0002\t0x0003\n",      // no port
        header + "p\t" + std::string(app::kUnitJobsMaxField + 1, 'u') + "\tc\ti\t0x0001\t0x0002\t0x0003\n",
        header + good.substr(0, good.size() - 1),  // the last line cut short
        header + good + "\n",                      // an empty line
        tooMany,
    };
    for (const std::string& text : cases) EXPECT_FALSE(app::ParseUnitJobs(text)) << text;
    EXPECT_TRUE(app::ParseUnitJobs(header + "p\t" + std::string(app::kUnitJobsMaxField, 'u') + good.substr(3)));
}

TEST(UnitJobs, StoreKeysByPortAndUnitAndKeepsWhatAnotherProcessSaved) {
    testing_support::TempDir dir;
    const std::string path = dir.folder() + app::kUnitJobsFileName;
    app::UnitJobStore window, monitor;
    window.SetPath(path);
    monitor.SetPath(path);
    EXPECT_EQ(window.Load(), std::nullopt);  // no file yet: nothing known, nothing to say

    ASSERT_EQ(window.Set(kUnit1.Port, kUnit1.Unit, kUnit1.Job), std::nullopt);
    ASSERT_EQ(monitor.Set("/dev/ttyUSB1", kUnit1.Unit, kOdd.Job), std::nullopt);
    ASSERT_EQ(window.Set("/dev/ttyUSB2", kUnit1.Unit, kOdd.Job), std::nullopt);
    EXPECT_EQ(window.Find(kUnit1.Port, kUnit1.Unit), kUnit1.Job);
    EXPECT_EQ(window.Find("/dev/ttyUSB1", kUnit1.Unit), kOdd.Job) << "the monitor's unit is kept";
    EXPECT_EQ(window.Find(kUnit1.Port, "RombexZOZ V2.15"), std::nullopt) << "another unit on the same port";
    EXPECT_EQ(window.Find("/dev/ttyUSB9", kUnit1.Unit), std::nullopt) << "the same text on another port";

    ASSERT_EQ(window.Forget({{kUnit1.Port, kUnit1.Unit}}), std::nullopt);
    app::UnitJobStore restarted;
    restarted.SetPath(path);
    EXPECT_EQ(restarted.Load(), std::nullopt);
    EXPECT_EQ(restarted.Entries().size(), 2u);
    EXPECT_EQ(restarted.Find(kUnit1.Port, kUnit1.Unit), std::nullopt);

    // A spoiled file: said once, nothing known, and the next save makes it whole again.
    std::ofstream(path) << "garbage";
    const auto problem = restarted.Load();
    ASSERT_TRUE(problem);
    EXPECT_EQ(*problem, path + ": not a units' job file; no unit's job is known.");
    EXPECT_TRUE(restarted.Entries().empty());
    ASSERT_EQ(restarted.Set(kUnit1.Port, kUnit1.Unit, kUnit1.Job), std::nullopt);
    EXPECT_EQ(ReadAll(path), app::UnitJobsText({kUnit1}));
}

TEST(UnitJobs, StoreKeepsTheNewestUnitsWithinItsBound) {
    testing_support::TempDir dir;
    app::UnitJobStore store;
    store.SetPath(dir.folder() + app::kUnitJobsFileName);
    for (size_t i = 0; i < app::kUnitJobsMaxEntries + 3; ++i)
        ASSERT_EQ(store.Set("port" + std::to_string(i), "unit", kUnit1.Job), std::nullopt);
    app::UnitJobStore restarted;
    restarted.SetPath(dir.folder() + app::kUnitJobsFileName);
    EXPECT_EQ(restarted.Load(), std::nullopt);
    EXPECT_EQ(restarted.Entries().size(), app::kUnitJobsMaxEntries);
    EXPECT_FALSE(restarted.Find("port2", "unit"));
    EXPECT_TRUE(restarted.Find("port3", "unit"));
    // A text the file could not read back is not kept.
    ASSERT_EQ(store.Set(std::string(app::kUnitJobsMaxField + 1, 'p'), "unit", kUnit1.Job), std::nullopt);
    EXPECT_EQ(store.Load(), std::nullopt);
}

TEST(JobConfigChecksum, SameForEveryChannelAndFillerButFollowsTheSettings) {
    testing_support::RecordFixture f = testing_support::EveryFieldDistinct();
    const uint16_t base = protocol::JobConfigChecksum(f.Source());
    // What a download sends differs per channel and per send; the checksum does not.
    std::array<uint8_t, protocol::kConfigBlockSize> a{}, b{};
    protocol::BuildConfigBlock(f.Source(), 0x100, testing_support::CountingBytes(1), a);
    protocol::BuildConfigBlock(f.Source(), 0x200, testing_support::CountingBytes(9), b);
    EXPECT_NE(a, b);
    EXPECT_EQ(protocol::JobConfigChecksum(f.Source()), base);

    testing_support::RecordFixture step = f;
    step.Config.SerialStep = static_cast<uint16_t>(f.Config.SerialStep + 1);
    testing_support::RecordFixture option = f;
    option.Buffers.Option[3] ^= 0x01;
    testing_support::RecordFixture text = f;
    text.Texts.ProductText = "other.hex";
    testing_support::RecordFixture crc = f;
    crc.Image.FlashCrc ^= 0x8000;
    for (const auto* changed : {&step, &option, &text, &crc})
        EXPECT_NE(protocol::JobConfigChecksum(changed->Source()), base);
}

}  // namespace
