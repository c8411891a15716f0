// The chip records' cost: on the UI thread (ChipRecorder::Write, which
// counts the record and queues it) and on the records thread (the day's
// CSV line and the database row, each synced to the disk), p50 and p99 over
// a run of records, in a temporary folder (on the disk the folder is on:
// TMPDIR).
//
//   bench_recordsstore [RECORDS]   (default 2000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Measure.h"
#include "app/ChipRecorder.h"
#include "app/RecordsWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

app::ChipRecord Chip(int i) {
    app::ChipRecord r;
    r.Time = "2024-05-17T14:03:59+08:00";
    r.Channel = 1 + i % 4;
    r.Port = "/dev/ttyUSB0";
    r.Unit = "Rombex200ZOZ V2.14";
    r.Chip = "HC32F460";
    r.Operation = "auto";
    r.ImageFile = "app.hex";
    r.Serial = std::to_string(1000 + i);
    r.Good = true;
    r.Message = "ok";
    r.DurationMs = 1234;
    r.Station = "LINE-3";
    r.Job = "ABC";
    return r;
}

std::string NewFolder(const char* name) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(path);
    return path.string() + "/";
}

void Print(const char* what, const std::vector<double>& us) {
    std::printf("%-34s p50 %9.1f us   p99 %9.1f us   (%zu records)\n", what, bench::Percentile(us, 0.5),
                bench::Percentile(us, 0.99), us.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (records <= 0) return 2;
    std::srand(static_cast<unsigned>(Clock::now().time_since_epoch().count()));

    // The UI thread's share: queued while the records thread writes.
    const std::string queued = NewFolder("bench-records-queue");
    std::vector<double> enqueue;
    double drained = 0;
    {
        app::ChipRecorder recorder;
        recorder.SetFolder(queued);
        for (int i = 0; i < records; ++i) {
            const auto start = Clock::now();
            recorder.Write(Chip(i), {});
            enqueue.push_back(MicrosecondsSince(start));
        }
        const auto start = Clock::now();
        recorder.Flush();
        drained = MicrosecondsSince(start) / 1000.0;
    }

    // The records thread's share: the same writing, one record at a time.
    const std::string direct = NewFolder("bench-records-write");
    std::vector<double> write;
    {
        app::RecordsWriter writer;
        for (int i = 0; i < records; ++i) {
            const auto start = Clock::now();
            const auto said = writer.Write(direct, Chip(i));
            write.push_back(MicrosecondsSince(start));
            if (said.failure) {
                std::fprintf(stderr, "%s\n", said.failure->c_str());
                return 1;
            }
        }
    }
    Print("UI thread (enqueue)", enqueue);
    Print("records thread (CSV + database)", write);
    std::printf("queue drained %.1f ms after the last record was queued\n", drained);
    std::filesystem::remove_all(queued);
    std::filesystem::remove_all(direct);
    return 0;
}
