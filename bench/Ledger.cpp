// The serial ledger's cost: per chip, a value reserved and its use noted
// (each an append flushed to the disk, on the calling thread: the records
// thread in the program), p50 and p99; and the time to open a journal
// that holds a million chips, and to sum up its series. In a temporary
// folder (on the disk the folder is on: TMPDIR).
//
//   bench_ledger [CHIPS] [JOURNAL-CHIPS]   (default 2000 and 1000000)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Measure.h"
#include "ledger/JournalLine.h"
#include "ledger/Ledger.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::string NewFolder(const char* name) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(path);
    return path.string() + "/";
}

ledger::Scheme Series(const std::string& name, uint32_t start = 0x1000) {
    ledger::Scheme scheme;
    scheme.On = true;
    scheme.Series = name;
    scheme.Starts = {start};
    return scheme;
}

std::string Uuid(uint32_t i) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", i, i * 7u);
    return text;
}

// The journal a station writes over chips chips, each reserved alone and
// noted good, written straight into the file (a million flushed appends
// would take the disk an hour).
void WriteJournal(const std::string& path, uint32_t chips) {
    using namespace ledger::journal;
    std::ofstream out(path, std::ios::binary);
    out << Seal("rombex-serial-ledger 1") << Seal("S LINE-A a=8001ff0 be=1 st=1 s=1000 n=1000");
    for (uint32_t i = 0; i < chips; ++i) {
        const std::string number = Hex(0x1000 + i);
        out << Seal("R LINE-A 0 N 1 8001ff0 " + number + "-" + number)
            << Seal("U LINE-A 0 N " + number + " " + Uuid(i) + (i % 100 == 99 ? " 0" : " 1"));
    }
    out.close();
    // On the disk before the clock starts: the first flushed append must
    // not pay for it.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    const int chips = argc > 1 ? std::atoi(argv[1]) : 2000;
    const long journalChips = argc > 2 ? std::atol(argv[2]) : 1000000;
    if (chips <= 0 || journalChips <= 0) return 2;
    std::srand(static_cast<unsigned>(Clock::now().time_since_epoch().count()));

    const std::string folder = NewFolder("bench-ledger");
    std::vector<double> reserve, note, chip;
    {
        ledger::Ledger ledger;
        if (auto error = ledger.Open(folder)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return 1;
        }
        ledger.Admit(Series("LINE-A"), false);
        for (int i = 0; i < chips; ++i) {
            std::string error;
            const auto start = Clock::now();
            const auto values = ledger.Reserve("LINE-A", i % 4, 1, error);
            const double reserved = MicrosecondsSince(start);
            if (values.empty()) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            const auto noted = Clock::now();
            ledger.NoteUsed(values.front(), Uuid(static_cast<uint32_t>(i)), true);
            note.push_back(MicrosecondsSince(noted));
            reserve.push_back(reserved);
            chip.push_back(MicrosecondsSince(start));
        }
    }
    auto print = [](const char* what, const std::vector<double>& us) {
        std::printf("%-40s p50 %9.1f us   p99 %9.1f us   (%zu chips)\n", what, bench::Percentile(us, 0.5),
                    bench::Percentile(us, 0.99), us.size());
    };
    // Reserved eight ahead, as the program keeps a few at hand: one
    // flushed reservation for eight chips, one flushed use for each.
    std::vector<double> ahead;
    {
        ledger::Ledger ledger;
        ledger.Open(folder);
        ledger.Admit(Series("LINE-B", 0x10000000), false);
        std::vector<ledger::Value> atHand;
        for (int i = 0; i < chips; ++i) {
            const auto start = Clock::now();
            if (atHand.empty()) {
                std::string error;
                atHand = ledger.Reserve("LINE-B", 0, 8, error);
                if (atHand.empty()) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    return 1;
                }
            }
            ledger.NoteUsed(atHand.back(), Uuid(static_cast<uint32_t>(i)), true);
            atHand.pop_back();
            ahead.push_back(MicrosecondsSince(start));
        }
    }
    print("Reserve(1 value), flushed", reserve);
    print("NoteUsed, flushed", note);
    print("per chip (both; the records thread)", chip);
    print("per chip, reserved eight ahead", ahead);
    std::filesystem::remove_all(folder);

    const std::string big = NewFolder("bench-ledger-big");
    WriteJournal(big + ledger::kLedgerFileName, static_cast<uint32_t>(journalChips));
    const auto bytes = std::filesystem::file_size(big + ledger::kLedgerFileName);
    const double cpuBefore = bench::ThreadCpuSeconds();
    auto start = Clock::now();
    ledger::Ledger ledger;
    if (auto error = ledger.Open(big)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    const double opened = MicrosecondsSince(start) / 1000.0;
    start = Clock::now();
    const auto admitted = ledger.Admit(Series("LINE-A"), false);
    std::string error;
    const auto next = ledger.Reserve("LINE-A", 0, 1, error);
    const double continued = MicrosecondsSince(start) / 1000.0;
    start = Clock::now();
    const auto summary = ledger.Find("LINE-A");
    const double summed = MicrosecondsSince(start) / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "journal of %ld chips (%.1f MB): opened in %.0f ms (%.2f s CPU), admitted and one reserved in %.1f ms\n",
        journalChips, static_cast<double>(bytes) / 1e6, opened, bench::ThreadCpuSeconds() - cpuBefore, continued);
    std::printf("  %s; next %s\n", admitted.Message.c_str(),
                next.empty() ? error.c_str() : next.front().Text().c_str());
    if (summary)
        std::printf("  summary in %.0f ms: %llu taken, %llu good, %zu burned; peak memory %ld MB\n", summed,
                    static_cast<unsigned long long>(summary->Taken), static_cast<unsigned long long>(summary->Good),
                    summary->BurnedValues.size(), usage.ru_maxrss / 1024);
    std::filesystem::remove_all(big);
    return 0;
}
