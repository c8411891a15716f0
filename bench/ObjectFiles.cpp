// Object files: loading and writing a 4 MiB image as Intel HEX and as
// S-record, side by side with objcopy and srec_cat converting the same files
// (comparison tools only; bench/setup-tools installs them). Each figure is the
// best of several runs, so other work on the machine disturbs it least.
//
//   load:  our reader (whole file read, checked, stored into the 4 MB image)
//          against `objcopy -I ihex|srec -O binary` and `srec_cat ... -o x -Binary`
//   write: our writer saved through the atomic save (with its flush to disk)
//          against `objcopy -I binary -O ihex|srec` and `srec_cat x -Binary -o ...`
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image/BinaryFile.h"
#include "image/IntelHex.h"
#include "image/ObjectFile.h"
#include "image/SRecord.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Tool runs are fewer than our runs because each spawns a process that converts the whole 4 MiB
// image.
constexpr size_t kImageSize = 4 * 1024 * 1024;
constexpr int kOurRuns = 7;
constexpr int kToolRuns = 3;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Runs the work the given number of times and keeps the shortest wall time, so a run slowed by
// other load on the machine does not count; the 1e9 start is beaten by any real run.
double BestOf(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// Walks the colon-separated PATH (or "/usr/bin:/bin" when PATH is unset) and tries each folder
// joined with the tool's name. For "/a::/b", the entries tried are "/a", "" (giving "/objcopy")
// and "/b". The loop ends when `to` reaches the end of the string and `from` steps past it.
bool OnPath(const char* tool) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    while (from <= folders.size()) {
        const size_t to = std::min(folders.find(':', from), folders.size());
        const std::string candidate = folders.substr(from, to - from) + "/" + tool;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        from = to + 1;
    }
    return false;
}

// One tool's figures: ok only when the tool was started, waited for and exited with status 0.
struct ToolRun {
    bool ok = false;
    double seconds = 0;
    long maxRssKB = 0;
};

// Runs a tool with its output thrown away; time and peak memory from wait4.
ToolRun Run(const std::vector<std::string>& argv) {
    // The argument strings must outlive the spawn, since only pointers into them are passed;
    // posix_spawnp needs the null terminator.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The tool's stdout and stderr both go to /dev/null, so its printing is kept out of the
    // bench's own output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ToolRun run;
    // The clock starts before the spawn, so the figure includes starting the process as well as
    // the conversion.
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage {};
    // wait4 fills the rusage of that one child, so its ru_maxrss is the tool's own peak, not this
    // process's.
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = Seconds(start);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.maxRssKB = usage.ru_maxrss;
    return run;
}

// The best time and the largest peak memory over kToolRuns runs. Any failed run is returned at
// once, so one failure marks the whole row as failed.
ToolRun BestRun(const std::vector<std::string>& argv) {
    ToolRun best;
    for (int i = 0; i < kToolRuns; ++i) {
        ToolRun run = Run(argv);
        if (!run.ok) return run;
        if (!best.ok || run.seconds < best.seconds) best.seconds = run.seconds;
        best.ok = true;
        best.maxRssKB = std::max(best.maxRssKB, run.maxRssKB);
    }
    return best;
}

// A non-empty result from ReadWholeFile is taken as failure and gives an empty vector, which never
// equals the 4 MiB original, so the cross-check prints "NO".
std::vector<uint8_t> FileBytes(const std::string& path) {
    std::string text;
    if (image::ReadWholeFile(path, text, image::kMaxTextObjectFileBytes)) return {};
    return std::vector<uint8_t>(text.begin(), text.end());
}

// ru_maxrss is a high-water mark for the whole process, so a later reading can only be equal or
// higher.
long PeakRssKB() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Row {
    const char* what;
    double ours;
    ToolRun objcopy, srecCat;
};

// The ratio is the tool's time over ours: 3.0x means the tool took three times as long. A tool
// that was missing or failed prints a dash.
void PrintTool(const ToolRun& tool, double ours) {
    if (tool.ok)
        std::printf("  %9.1f ms %6.1fx", tool.seconds * 1e3, tool.seconds / ours);
    else
        std::printf("  %20s", "-");
}

}  // namespace

int main() {
    // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the created folder's name.
    char pattern[] = "/tmp/rombex-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string hexPath = dir + "/image.hex", srecPath = dir + "/image.s19", binPath = dir + "/image.bin";
    const std::string outBin = dir + "/out.bin", outHex = dir + "/out.hex", outSrec = dir + "/out.s19";

    std::vector<uint8_t> original(kImageSize);
    // The fixed seed gives the same image on every run, so figures can be compared between runs.
    // Each 64-bit draw fills eight bytes, lowest byte first; the 4 MiB size is a multiple of
    // eight.
    std::mt19937_64 random(4096);
    for (size_t i = 0; i < kImageSize; i += 8) {
        const uint64_t v = random();
        for (int k = 0; k < 8; ++k) original[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    // The last address is inclusive: 0 .. 4194303 covers the whole image.
    const uint64_t last = kImageSize - 1;

    // Writing: produce the text and save it the way the program saves.
    double writeHex = BestOf(kOurRuns, [&] {
        if (auto e = image::SaveIntelHexFile(hexPath, original, 0, 0, last))
            std::fprintf(stderr, "%s\n", e->Text().c_str());
    });
    double writeSrec = BestOf(kOurRuns, [&] {
        if (auto e = image::SaveSRecordFile(srecPath, original, 0, 0, last))
            std::fprintf(stderr, "%s\n", e->Text().c_str());
    });
    // Times producing the text without the save, to show what the file write and flush add.
    double produceHex = BestOf(kOurRuns, [&] { (void)image::WriteIntelHex(original, 0, 0, last).size(); });
    // The raw binary is written only once, as the tools' input for their write runs.
    image::SaveBinaryFile(binPath, original, 0, last);
    const long peakAfterWrite = PeakRssKB();

    // Loading into a 4 MB image whose index 0 is address 0.
    std::vector<uint8_t> flash(kImageSize, 0xFF);
    bool loadOk = true;
    // Every run is checked, not only the fastest: a failed load, or one whose last address is not
    // the image's end, clears loadOk.
    auto loadWith = [&](const std::function<image::LoadOutcome()>& load) {
        return BestOf(kOurRuns, [&] {
            const auto outcome = load();
            if (!outcome.Ok() || outcome.Result.Last != last) loadOk = false;
        });
    };
    const double loadHex = loadWith([&] { return image::LoadIntelHexFile(hexPath, {flash, 0}); });
    // The comparison is made after all the runs have loaded the same file over the same buffer.
    loadOk = loadOk && flash == original;
    // Reset before the S-record loads, so they must store every byte themselves and cannot pass on
    // what the HEX load left.
    std::fill(flash.begin(), flash.end(), 0xFF);
    const double loadSrec = loadWith([&] { return image::LoadSRecordFile(srecPath, {flash, 0}); });
    loadOk = loadOk && flash == original;

    const bool haveObjcopy = OnPath("objcopy"), haveSrecCat = OnPath("srec_cat");
    // The tool columns start as default ToolRun values (not ok), which print as a dash when the
    // tool is absent.
    Row rows[] = {
        {"load Intel HEX", loadHex, {}, {}},
        {"load S-record", loadSrec, {}, {}},
        {"write Intel HEX", writeHex, {}, {}},
        {"write S-record", writeSrec, {}, {}},
    };
    std::string crossCheck;
    if (haveObjcopy) {
        rows[0].objcopy = BestRun({"objcopy", "-I", "ihex", "-O", "binary", hexPath, outBin});
        // Each cross-check reads outBin right after the tool that wrote it, since all the load
        // rows share that file.
        crossCheck +=
            std::string("objcopy reads our HEX as the image: ") + (FileBytes(outBin) == original ? "yes" : "NO") + "\n";
        rows[1].objcopy = BestRun({"objcopy", "-I", "srec", "-O", "binary", srecPath, outBin});
        crossCheck += std::string("objcopy reads our S-record as the image: ") +
                      (FileBytes(outBin) == original ? "yes" : "NO") + "\n";
        rows[2].objcopy = BestRun({"objcopy", "-I", "binary", "-O", "ihex", binPath, outHex});
        rows[3].objcopy = BestRun({"objcopy", "-I", "binary", "-O", "srec", binPath, outSrec});
    }
    if (haveSrecCat) {
        rows[0].srecCat = BestRun({"srec_cat", hexPath, "-Intel", "-o", outBin, "-Binary"});
        crossCheck += std::string("srec_cat reads our HEX as the image: ") +
                      (FileBytes(outBin) == original ? "yes" : "NO") + "\n";
        rows[1].srecCat = BestRun({"srec_cat", srecPath, "-Motorola", "-o", outBin, "-Binary"});
        crossCheck += std::string("srec_cat reads our S-record as the image: ") +
                      (FileBytes(outBin) == original ? "yes" : "NO") + "\n";
        rows[2].srecCat = BestRun({"srec_cat", binPath, "-Binary", "-o", outHex, "-Intel"});
        rows[3].srecCat = BestRun({"srec_cat", binPath, "-Binary", "-o", outSrec, "-Motorola"});
    }

    // The sizes show how much larger the text files are than the 4 MiB image.
    std::printf("4 MiB random image: Intel HEX %.1f MB, S-record %.1f MB (best of %d runs, tools best of %d)\n",
                std::filesystem::file_size(hexPath) / 1e6, std::filesystem::file_size(srecPath) / 1e6, kOurRuns,
                kToolRuns);
    std::printf("our loads checked against the image: %s\n", loadOk ? "yes" : "NO");
    std::printf("%-18s %10s  %20s  %20s\n", "", "ours", "objcopy (x ours)", "srec_cat (x ours)");
    for (const auto& row : rows) {
        std::printf("%-18s %7.1f ms", row.what, row.ours * 1e3);
        PrintTool(row.objcopy, row.ours);
        PrintTool(row.srecCat, row.ours);
        std::printf("\n");
    }
    std::printf("(our Intel HEX text alone, in memory: %.1f ms)\n", produceHex * 1e3);
    if (!haveObjcopy) std::printf("objcopy not found: run bench/setup-tools for the comparison\n");
    if (!haveSrecCat) std::printf("srec_cat not found: run bench/setup-tools for the comparison\n");
    std::printf("%s", crossCheck.c_str());
    long toolPeak = 0;
    // The largest peak over every tool run, kept apart from ours, which covers this whole process.
    for (const auto& row : rows) toolPeak = std::max({toolPeak, row.objcopy.maxRssKB, row.srecCat.maxRssKB});
    std::printf(
        "peak memory: ours %.1f MB after writing, %.1f MB after loading (whole process, including the\n"
        "  4 MiB source image and the 4 MB target); largest tool run %.1f MB\n",
        peakAfterWrite / 1024.0, PeakRssKB() / 1024.0, toolPeak / 1024.0);

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    // The exit status depends only on our loads matching the image, not on the tools' results or
    // their cross-checks.
    return loadOk ? 0 : 1;
}
