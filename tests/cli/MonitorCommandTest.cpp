// `monitor` end to end: the executable watching simulated units program
// chips by themselves after a download, over pseudo-terminals.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "RunCli.h"
#include "app/ChipRecords.h"
#include "image/IntelHex.h"
#include "sim/Simulator.h"
#include "support/TempDir.h"

namespace {

using cli_test::RunCli;
using namespace std::chrono_literals;

constexpr const char* kChip = "HC32F030K8TA";

// Builds 9000 bytes from (i * 5) >> 3 (i = 0..7 gives 0,0,1,1,2,3,3,4) and writes them as Intel
// HEX named a.hex. SavedProjectProgramsTheChips rebuilds the same bytes to check the units' flash,
// and the records' image and job fields expect the name a.hex, so the formula and the name must
// stay in step with those tests.
std::string WriteHex(const testing_support::TempDir& dir) {
    std::vector<uint8_t> data(9000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>((i * 5) >> 3);
    const std::string path = (dir.path() / "a.hex").string();
    std::ofstream(path) << image::WriteIntelHex(data, 0, 0, data.size() - 1);
    return path;
}

// Keeps every output line that contains part, in output order. Callers compare both the count and
// the exact lines, and their prefixes end in a comma so that, for example, channel 3 does not also
// match a longer channel number.
std::vector<std::string> Matching(const cli_test::CliRun& run, const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : run.OutLines())
        if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
}

// Four units that already hold a download of the test image.
struct DownloadedUnits {
    // Declared before units on purpose: members are built in declaration order, and units'
    // initializer calls Options(dir), which needs dir to exist already.
    testing_support::TempDir dir;
    sim::Simulator units{Options(dir)};

    // The units are started and given a download before any test runs the monitor. A failed
    // download is only reported, so the test goes on and fails on its own checks.
    DownloadedUnits() {
        units.Start();
        const auto download =
            RunCli({"run", "download", "--chip", kChip, "--image", WriteHex(dir), "--ports", Pattern()});
        EXPECT_EQ(download.status, 0) << download.err << download.out;
    }
    // Matches every port file in the simulator's folder, for example "<temp>/units/" + kPortPrefix
    // + "*", and is passed to --ports.
    std::string Pattern() const { return units.Dir().string() + "/" + sim::kPortPrefix + "*"; }
    // The unit's frame counter. The tests wait for it to change as a sign that the monitor has
    // sent the unit something.
    uint32_t Frames(int unit) const { return units.Status(unit)->unitStatus.frames; }

    // Starts the monitor and waits until it has identified every unit.
    std::future<cli_test::CliRun> Monitor(std::vector<std::string> args, const std::string& exe = {}) {
        // Counters are taken before the monitor starts, so any later change means the monitor has
        // reached that unit.
        uint32_t before[4];
        for (int u = 0; u < 4; ++u) before[u] = Frames(u);
        // "monitor --ports <pattern>" goes ahead of the caller's own flags.
        args.insert(args.begin(), {"monitor", "--ports", Pattern()});
        // The lambda captures args and exe by value, so the thread does not depend on the caller's
        // locals. A future from std::async blocks in its destructor until the run ends, so every
        // test must let the monitor finish.
        auto run = std::async(std::launch::async, [args, exe] { return RunCli(args, exe); });
        // One ten-second deadline covers all four units; once it passes, the remaining units are
        // not waited for and the run is returned anyway.
        const auto until = std::chrono::steady_clock::now() + 10s;
        for (int u = 0; u < 4; ++u)
            while (Frames(u) == before[u] && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(300ms);  // the identification replies on their way back
        return run;
    }
    // Removing first means a unit that already holds a chip gets a new one, so each call starts a
    // fresh programming cycle.
    void Insert(int unit) {
        units.Remove(unit);
        EXPECT_EQ(units.Insert(unit), "");
    }
    // Parses the fault text for the "auto" operation and adds it to the unit, so the unit's next
    // run carries that fault.
    void Fault(int unit, const std::string& kind) {
        std::string why;
        EXPECT_EQ(units.AddFault(unit, *sim::ParseFault(kind, "auto", why)), "");
    }

    // Static, so CliRunJob can build a simulator with the same layout without a download. Only the
    // folder is set, to <temp>/units.
    static sim::SimulatorOptions Options(const testing_support::TempDir& dir) {
        sim::SimulatorOptions o;
        o.dir = dir.path() / "units";
        return o;
    }
};

TEST(CliMonitor, CountsFourChipsProgrammedByTheUnits) {
    DownloadedUnits u;
    // Chips are inserted only after Monitor has returned, so the monitor already knows every unit
    // when they start programming; --count 4 ends the run after four chips.
    auto pending = u.Monitor({"--count", "4", "--json"});
    for (int unit = 0; unit < 4; ++unit) u.Insert(unit);
    const auto run = pending.get();
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines().back(), R"({"event":"result","good":4,"failed":0,"exitStatus":0})");

    // 64 KB in 16 blocks: start, blank check, 16 positions, verify, final.
    const auto channel3 = Matching(run, R"({"event":"report","channel":3,)");
    // 20 = 1 start + 1 blank check + 16 positions + 1 verify + 1 final. Index 1 is the blank
    // check, so position p is at index 2 + p: position 15 is at index 17, and the final report
    // (step 240) is at index 19.
    ASSERT_EQ(channel3.size(), 20u) << run.out;
    EXPECT_EQ(channel3[0], R"({"event":"report","channel":3,"step":16,"result":6,"position":0,"size":0})");
    EXPECT_EQ(channel3[2], R"({"event":"report","channel":3,"step":64,"result":6,"position":0,"size":16})");
    EXPECT_EQ(channel3[17], R"({"event":"report","channel":3,"step":64,"result":6,"position":15,"size":16})");
    EXPECT_EQ(channel3[19], R"({"event":"report","channel":3,"step":240,"result":6,"position":0,"size":0})");
    EXPECT_EQ(Matching(run, "Do Main Flash Programming....").size(), 4u);  // only at position 0
    // Matched verbatim, spelling and spacing included; channels 1 and 2 end their text differently
    // around the "!".
    EXPECT_EQ(Matching(run, "Channel 1 : Progrmming Completed : Successed !").size(), 1u);
    EXPECT_EQ(Matching(run, "Channel 2 : Progrmming Completed : Successed!").size(), 1u);
    EXPECT_EQ(Matching(run, "Total OK Number is : 4, NG is 0").size(), 1u);
}

TEST(CliMonitor, AFailedChipFailsTheRunAndASpoiledReportIsNotCounted) {
    DownloadedUnits u;
    // Channel numbers are unit + 1: unit 2's fault shows as "Channel 3", and unit 3's spoiled run
    // would show on channel 4.
    u.Fault(2, "code=0x1E");
    u.Fault(3, "badsum");
    auto pending = u.Monitor({"--count", "4", "--json"});
    for (int unit = 0; unit < 4; ++unit) u.Insert(unit);
    std::this_thread::sleep_for(1500ms);  // unit 3's spoiled run goes by unheard
    // After Clear and a fresh chip, unit 3 runs again; only this second run's 20 reports are heard
    // on channel 4.
    u.units.Clear(3);
    u.Insert(3);
    const auto run = pending.get();
    // 1 means a chip failed. Elsewhere 0 means all good, 2 a usage or input refusal, 3 a port
    // pattern that matches nothing, and 128 + n a signal.
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines().back(), R"({"event":"result","good":3,"failed":1,"exitStatus":1})");
    EXPECT_EQ(Matching(run, "Channel 3 : Progrmming Completed : Error：芯片未设定读保护！").size(), 1u) << run.out;
    EXPECT_EQ(Matching(run, R"({"event":"report","channel":4,)").size(), 20u);  // the second run only
    EXPECT_EQ(Matching(run, "Channel 3 : OK=0, NG=1.").size(), 1u);
}

// Pulls the unit and plugs it back once the monitor has heard it go; returns
// once the monitor has asked it to identify itself again.
void Replug(DownloadedUnits& u, int unit) {
    // A failed ASSERT here leaves only Replug, not the test, so the caller goes on and its own
    // checks then fail.
    ASSERT_EQ(u.units.Unplug(unit), "");
    std::this_thread::sleep_for(500ms);  // the hang-up reaches the monitor
    // Taken after the wait and before Plug, so only frames sent after the unit is back end the
    // loop below.
    const uint32_t before = u.Frames(unit);
    ASSERT_EQ(u.units.Plug(unit), "");
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (u.Frames(unit) == before && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);  // the reply on its way back
}

TEST(CliMonitor, AUnitThatLeavesAndComesBackIsReattachedAndItsNextChipCounted) {
    DownloadedUnits u;
    // --count 2: one chip from the reattached unit 1 (channel 2) and one from unit 2.
    auto pending = u.Monitor({"--count", "2", "--json"});
    Replug(u, 1);
    u.Insert(1);
    u.Insert(2);
    const auto run = pending.get();
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines().back(), R"({"event":"result","good":2,"failed":0,"exitStatus":0})");
    const std::string port = u.units.PortPath(1).string();
    EXPECT_EQ(Matching(run, R"({"event":"unit",)"),
              (std::vector<std::string>{R"({"event":"unit","channel":2,"state":"left","port":")" + port + R"("})",
                                        R"({"event":"unit","channel":2,"state":"back","port":")" + port + R"("})"}));
    // Exactly one final report (step 240) on channel 2 shows the returned unit's chip was counted
    // once.
    EXPECT_EQ(Matching(run, R"({"event":"report","channel":2,"step":240,)").size(), 1u) << run.out;

    // Without --json, the same as lines.
    auto human = u.Monitor({"--count", "1"});
    Replug(u, 3);
    u.Insert(3);
    const auto lines = human.get();
    EXPECT_EQ(lines.status, 0) << lines.err;
    const std::string port3 = u.units.PortPath(3).string();
    EXPECT_EQ(Matching(lines, "unit on channel 4 "),
              (std::vector<std::string>{"unit on channel 4 left (" + port3 + ")",
                                        "unit on channel 4 came back (" + port3 + ")"}));
}

// The pids of the monitor processes this test started.
std::vector<pid_t> Children() {
    // Reads the children file of every thread under /proc/self/task, because RunCli is called from
    // the std::async thread, not the main one. This works on Linux only.
    std::vector<pid_t> pids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (pid_t pid; in >> pid;) pids.push_back(pid);
    }
    return pids;
}

TEST(CliMonitor, TerminationEndsCleanlyWithTheResultAndTheLogFile) {
    DownloadedUnits u;
    // The Log folder beside the running test executable, where the monitor, started with the
    // default executable, writes.
    const auto logFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Log";
    // One second before now, so a file stamped just before the monitor started still counts as
    // written by it.
    const auto started = std::filesystem::file_time_type::clock::now() - 1s;
    auto pending = u.Monitor({"--json"});
    u.Insert(0);
    u.Insert(1);
    std::this_thread::sleep_for(1500ms);
    const auto children = Children();
    // Exactly one child: the download in the DownloadedUnits constructor has already ended, so the
    // only child left is the monitor.
    ASSERT_EQ(children.size(), 1u);
    kill(children[0], SIGTERM);
    const auto run = pending.get();
    // SIGTERM is 15, so the expected status is 143.
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    ASSERT_FALSE(run.OutLines().empty());
    // Only the start of the result line is checked, because how many chips finished before the
    // signal depends on timing.
    EXPECT_EQ(run.OutLines().back().rfind(R"({"event":"result","good":)", 0), 0u) << run.out;
    bool logWritten = false;
    // Any entry in the folder changed since started is enough.
    for (const auto& entry : std::filesystem::directory_iterator(logFolder))
        logWritten = logWritten || entry.last_write_time() >= started;
    EXPECT_TRUE(logWritten);
}

TEST(CliMonitor, DemoDownloadsTheProjectAndFeedsChips) {
    testing_support::TempDir dir;
    const std::string project = (dir.path() / "line.pbk").string();
    const auto save = RunCli({"project", "save", project, "--chip", kChip, "--image", WriteHex(dir)});
    ASSERT_EQ(save.status, 0) << save.err;
    // Six chips from four units: two units get a second chip.
    const auto run = RunCli({"monitor", "--demo", "--project", project, "--count", "6", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines().back(), R"({"event":"result","good":6,"failed":0,"exitStatus":0})");
    // The download message appears once for each of the four units.
    EXPECT_EQ(Matching(run, "下载操作成功!").size(), 4u);
}

// `run OPERATION --project FILE.PBK`: the set-up a project carries, in
// place of --chip, --image and the settings.
TEST(CliRunProject, SavedProjectProgramsTheChips) {
    testing_support::TempDir dir;
    const std::string project = (dir.path() / "line.pbk").string();
    const auto save = RunCli({"project", "save", project, "--chip", kChip, "--image", WriteHex(dir)});
    ASSERT_EQ(save.status, 0) << save.err;

    sim::SimulatorOptions options;
    options.dir = dir.path() / "units";
    sim::Simulator units(options);
    units.Start();
    const std::string pattern = units.Dir().string() + "/" + sim::kPortPrefix + "*";
    // --project supplies the chip and image, so neither is on this command line.
    const auto run = RunCli({"run", "auto", "--project", project, "--ports", pattern, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.OutLines().empty());
    EXPECT_EQ(run.OutLines().back(),
              R"({"event":"result","started":4,"ok":4,"failed":0,"onlineCounter":4,"exitStatus":0})");
    // The same bytes WriteHex writes, compared with the start of each unit's flash, since the
    // image begins at address 0.
    std::vector<uint8_t> image(9000);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((i * 5) >> 3);
    for (int u = 0; u < 4; ++u) {
        // An ASSERT inside the lambda leaves only the lambda, so the remaining units are still
        // checked.
        units.Inspect(u, [&](const sim::Unit& unit) {
            ASSERT_NE(unit.Chip(), nullptr);
            const auto& flash = unit.Chip()->Flash();
            ASSERT_GE(flash.size(), image.size());
            EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin())) << "unit " << u;
        });
    }

    // A corrupt project changes nothing and sends nothing.
    const std::string corrupt = (dir.path() / "corrupt.pbk").string();
    std::ofstream(corrupt) << "not a project file";
    // Unit 0 gets a fresh chip, so the blank check below shows the refused run wrote nothing to
    // it.
    units.Remove(0);
    units.Insert(0);
    const auto refused = RunCli({"run", "program", "--project", corrupt, "--ports", pattern});
    EXPECT_EQ(refused.status, 2) << refused.err;
    units.Inspect(0, [](const sim::Unit& unit) { EXPECT_TRUE(unit.Chip()->IsBlank()); });

    // A project together with --chip or --rop is refused with status 2.
    EXPECT_EQ(RunCli({"run", "auto", "--project", project, "--chip", kChip, "--ports", pattern}).status, 2);
    EXPECT_EQ(RunCli({"run", "auto", "--project", project, "--rop", "--ports", pattern}).status, 2);
}

// A copy of the program in a folder of its own: its own program folder.
std::string CopyOfCli(const testing_support::TempDir& dir) {
    // Copies the executable built beside the tests into dir, so that copy's Log and other folders
    // live under dir.
    const std::filesystem::path exe = dir.path() / "rombexzoz-cli";
    std::filesystem::copy_file(cli_test::CliBeside(), exe);
    return exe.string();
}

// The fields of the records in the program folder's records files, newest last.
std::vector<std::vector<std::string>> RecordRows(const testing_support::TempDir& programFolder) {
    // Reads every records-* file in the copy's Log folder with app::ParseCsv and drops the header
    // rows, whose first field is "time".
    std::vector<std::vector<std::string>> rows;
    for (const auto& entry : std::filesystem::directory_iterator(programFolder.path() / "Log")) {
        if (entry.path().filename().string().rfind("records-", 0) != 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (auto& fields : app::ParseCsv(text.str()))
            if (fields.at(0) != "time") rows.push_back(std::move(fields));
    }
    return rows;
}

// The monitor of a later process records the units' own chips with the job
// the download in its program folder gave them; another program folder
// does not know it.
TEST(CliMonitor, OwnChipsCarryTheJobDownloadedEarlier) {
    testing_support::TempDir here, elsewhere;
    const std::string exe = CopyOfCli(here);
    // The units' first download comes from the executable beside the tests; the line below
    // downloads again through the copy, so that copy's folder knows the job.
    DownloadedUnits u;  // downloaded by the program beside the tests
    const auto download =
        RunCli({"run", "download", "--chip", kChip, "--image", WriteHex(here), "--ports", u.Pattern()}, exe);
    ASSERT_EQ(download.status, 0) << download.err << download.out;

    auto pending = u.Monitor({"--count", "1", "--operator", "Bob", "--station", "LINE-3"}, exe);
    // Unit 2, so its row says channel "3".
    u.Insert(2);
    const auto run = pending.get();
    ASSERT_EQ(run.status, 0) << run.err;
    auto rows = RecordRows(here);
    ASSERT_EQ(rows.size(), 1u);
    // time,channel,port,unit,chip,operation,image,flash_crc,flash_sum,...,station,operator,work_order,job
    ASSERT_EQ(rows[0].size(), app::kRecordFieldCount);
    EXPECT_EQ(rows[0][1], "3");
    EXPECT_EQ(rows[0][4], kChip);
    // "unit" because the unit programmed the chip itself, not through a run command.
    EXPECT_EQ(rows[0][5], "unit");
    EXPECT_EQ(rows[0][6], "a.hex");
    EXPECT_NE(rows[0][7], "0x0000");
    EXPECT_EQ(rows[0][14], "LINE-3");
    EXPECT_EQ(rows[0][15], "Bob");
    EXPECT_EQ(rows[0][16], "");
    EXPECT_EQ(rows[0][17], "a.hex") << "the job the download gave the unit";

    const std::string other = CopyOfCli(elsewhere);
    // A copy in another folder never saw the download: the chip and job are empty, the image is
    // unknown, and the checksum is 0x0000.
    auto unknown = u.Monitor({"--count", "1"}, other);
    u.Insert(1);
    ASSERT_EQ(unknown.get().status, 0);
    rows = RecordRows(elsewhere);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), app::kRecordFieldCount);
    EXPECT_EQ(rows[0][4], "");
    EXPECT_EQ(rows[0][6], "unknown (downloaded elsewhere)");
    EXPECT_EQ(rows[0][7], "0x0000");
    EXPECT_EQ(rows[0][17], "");
}

// `run OPERATION --job CODE`: the project the code names in the jobs folder
// of the program's own folder, as a scanned code loads it; the records
// carry the station, operator and work order of the command line.
TEST(CliRunJob, AJobsCodeLoadsItsProjectAndTheRecordsCarryTheCommandsTraceability) {
    testing_support::TempDir here;
    const std::string exe = CopyOfCli(here);
    std::filesystem::create_directory(here.path() / "Jobs");
    // The file name is upper case while the code below is "line-a", so the lowercase code must
    // still find it. The code as typed ends up in the job field.
    const std::string project = (here.path() / "Jobs" / "LINE-A.PBK").string();
    const auto save = RunCli({"project", "save", project, "--chip", kChip, "--image", WriteHex(here)});
    ASSERT_EQ(save.status, 0) << save.err;

    testing_support::TempDir unitsDir;
    sim::Simulator units(DownloadedUnits::Options(unitsDir));
    units.Start();
    const std::string pattern = units.Dir().string() + "/" + sim::kPortPrefix + "*";
    const auto run = RunCli({"run", "auto", "--job", "line-a", "--ports", pattern, "--json", "--station", "ST-9",
                             "--operator", "Alice", "--work-order", "WO-17"},
                            exe);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(run.OutLines().back(),
              R"({"event":"result","started":4,"ok":4,"failed":0,"onlineCounter":4,"exitStatus":0})");
    const auto rows = RecordRows(here);
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), app::kRecordFieldCount);
        EXPECT_EQ(row[5], "auto");
        // Fields 14 to 17 are the station, operator, work order and job.
        EXPECT_EQ(std::vector<std::string>(row.begin() + 14, row.begin() + 18),
                  (std::vector<std::string>{"ST-9", "Alice", "WO-17", "line-a"}));
    }

    // Refused codes send nothing; the reason is said.
    struct Refused {
        const char* code;
        const char* reason;
    } refused[] = {{"LINE-B", "no project file"}, {"../Jobs/LINE-A", "path separator"}, {"OP:Carol", "not a job"}};
    for (const Refused& r : refused) {
        const auto no = RunCli({"run", "auto", "--job", r.code, "--ports", pattern}, exe);
        EXPECT_EQ(no.status, 2) << r.code;
        EXPECT_NE((no.out + no.err).find(r.reason), std::string::npos) << no.out << no.err;
    }
    // Still four rows, so none of the refused codes programmed a chip.
    EXPECT_EQ(RecordRows(here).size(), 4u) << "nothing more was programmed";
    EXPECT_EQ(RunCli({"run", "auto", "--job", "line-a", "--chip", kChip, "--ports", pattern}, exe).status, 2);
    EXPECT_EQ(RunCli({"run", "auto", "--job", "line-a", "--project", project, "--ports", pattern}, exe).status, 2);
    // --job together with --chip or --project is refused, and so is an operator name that contains
    // a tab.
    EXPECT_EQ(RunCli({"run", "auto", "--job", "line-a", "--operator", "a\tb", "--ports", pattern}, exe).status, 2);
}

TEST(CliMonitor, UsageErrors) {
    const std::vector<std::string> cases[] = {
        {"monitor", "--demo"},  // nothing to program without a download
        {"monitor", "--demo", "--ports", "/dev/null*", "--project", "x.pbk"},
        {"monitor", "--ports", "/nonexistent/tty*", "--count", "0"},
        {"monitor", "--ports", "/nonexistent/tty*", "--count", "many"},
        {"monitor", "extra"},
    };
    // args.back() names the failing case in the message.
    for (const auto& args : cases) EXPECT_EQ(RunCli(args).status, 2) << args.back();
    // A valid command whose port pattern matches nothing ends with 3, not 2.
    EXPECT_EQ(RunCli({"monitor", "--ports", "/nonexistent/tty*"}).status, 3);
}

}  // namespace
