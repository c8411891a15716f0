// The plant database under a line's load: STATIONS stations (threads, each
// with its own records store and outbox, as a station's records thread
// has) write CHIPS records each as fast as the disk takes them and forward
// after every record, backing off while the server is down, into one
// private PostgreSQL server (fsync on) that is stopped and started again
// half-way. Prints the records per second that reach the plant, the outbox
// backlog over time, each station's cost per record (the store's write and
// the forwarding, p50/p99), and whether the plant holds exactly the records
// written.
//
//   bench_plantload [STATIONS [CHIPS]]   (default 20 1000)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Measure.h"
#include "app/PlantForwarder.h"
#include "plant/PlantDatabase.h"
#include "store/RecordsOutbox.h"
#include "store/RecordsStore.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The server script's state folder, where setup leaves the conninfo file that main reads.
const std::string kState = fs::temp_directory_path().string() + "/bench-plant-state";

bool Server(const char* command) {
    // PLANT_FSYNC=on is passed in the environment of the script run, which gets the command and
    // then the state folder. Exit status 0 counts as success.
    const std::string line = std::string("PLANT_FSYNC=on ") + ROMBEX_PLANT_SCRIPT + " " + command + " " + kState;
    return std::system(line.c_str()) == 0;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The uuid is built from the station and the index, so each (station, i) pair gives a different
// one. This is what lets the distinct count in the plant equal the number of records written.
store::Row RowOf(int station, int i) {
    store::Row r;
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "%08d-0000-4000-8000-%012d", station, i);
    r.Uuid = uuid;
    r.Time = "2024-05-17T14:03:59+08:00";
    r.Channel = 1 + i % 4;
    r.Port = "/dev/ttyUSB0";
    r.Unit = "Rombex200ZOZ V2.14";
    r.Chip = "HC32F030K8TA";
    r.Operation = "auto";
    r.ImageFile = "app.hex";
    r.SerialText = std::to_string(1000 + i);
    r.Serial = 1000 + i;
    r.Result = "OK";
    r.Message = "ok";
    r.DurationMs = 1234;
    r.Station = "LINE-" + std::to_string(station);
    r.Job = "ABC";
    return r;
}

// Each station thread fills only its own entry, and main reads the entries only after joining the
// threads, so no lock is needed.
struct StationFigures {
    std::vector<double> writeUs, forwardUs;
    int64_t sent = 0;
    int failures = 0;
};

// On a failed open or insert the station stops early, so fewer records are written and the final
// check reports DIFFERENT.
void RunStation(int station, const std::string& folder, int chips, const std::string& conninfo, StationFigures& out) {
    store::RecordsStore db;
    std::vector<std::string> notes;
    if (auto error = db.Open(folder, notes)) {
        std::fprintf(stderr, "station %d: %s\n", station, error->c_str());
        return;
    }
    app::PlantForwarder forwarder;
    // While failing, no forwarding is tried before this time. The default value lies in the past,
    // and the first attempt does not look at it because failing starts false.
    Clock::time_point due{};
    bool failing = false;
    // Times one Forward in microseconds and adds what it sent. After a failure it counts one more
    // failure; after each attempt it sets the next allowed time from the forwarder's Backoff,
    // which is given whether this attempt failed.
    const auto forward = [&](Clock::time_point deadline) {
        const auto start = Clock::now();
        const auto outcome = forwarder.Forward(conninfo, folder, deadline);
        out.forwardUs.push_back(Ms(Clock::now() - start) * 1000);
        out.sent += outcome.Sent;
        failing = outcome.Error.has_value();
        if (failing) ++out.failures;
        due = Clock::now() + forwarder.Backoff(failing);
    };
    // Only the store's Insert is timed as the write; the forwarding after it is timed on its own.
    for (int i = 0; i < chips; ++i) {
        const auto start = Clock::now();
        if (auto error = db.Insert(RowOf(station, i))) {
            std::fprintf(stderr, "station %d: %s\n", station, error->c_str());
            return;
        }
        out.writeUs.push_back(Ms(Clock::now() - start) * 1000);
        // As the records thread: after each record, unless backing off.
        if (!failing || Clock::now() >= due) forward(Clock::now() + std::chrono::seconds(2));
    }
    // The end: what waits goes, trying on the back-off's timer.
    const auto end = Clock::now() + std::chrono::minutes(3);
    // Drains the outbox until it is empty or three minutes pass, sleeping in 50 ms steps while
    // backing off. It stops only after a successful forwarding leaves nothing waiting.
    while (Clock::now() < end) {
        if (failing && Clock::now() < due) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        forward(end);
        if (!failing && forwarder.Waiting(folder) == 0) break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int stations = argc > 1 ? std::atoi(argv[1]) : 20;
    const int chips = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (stations <= 0 || chips <= 0) return 2;
    // setup must succeed, and an empty conninfo afterwards is taken as a machine without
    // PostgreSQL server programs.
    if (!Server("setup")) return 1;
    std::string conninfo;
    std::getline(std::ifstream(kState + "/conninfo"), conninfo);
    if (conninfo.empty()) {
        std::fprintf(stderr, "no PostgreSQL server programs: nothing to measure\n");
        return 1;
    }
    {
        plant::Database admin;
        std::vector<std::string> notes;
        // Connect's error is checked first; only when Connect succeeds does Init run, and its
        // error takes the same variable. The connection is released at the end of the block,
        // before any station starts.
        if (auto error = admin.Connect(conninfo); error || (error = admin.Init(notes))) {
            std::fprintf(stderr, "%s\n", error->c_str());
            Server("cleanup");
            return 1;
        }
    }
    // The process id in the folder name keeps two runs on one machine from sharing station
    // folders.
    const fs::path root = fs::temp_directory_path() / ("bench-plant-" + std::to_string(::getpid()));
    std::vector<std::string> folders;
    for (int s = 0; s < stations; ++s) {
        folders.push_back((root / ("station" + std::to_string(s))).string() + "/");
        fs::create_directories(folders.back());
    }

    // Sized before the threads start and never resized, so each reference passed with std::ref
    // stays valid.
    std::vector<StationFigures> figures(static_cast<size_t>(stations));
    std::atomic<bool> done{false};
    // Computed in 64 bits, so a large STATIONS times CHIPS does not overflow int.
    const int64_t total = int64_t{stations} * chips;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < stations; ++s)
        threads.emplace_back(RunStation, s, folders[static_cast<size_t>(s)], chips, conninfo,
                             std::ref(figures[static_cast<size_t>(s)]));

    // The backlog every half second; the server restarted once half the
    // records have arrived.
    std::printf("%8s %10s %10s %s\n", "time s", "in plant", "waiting", "");
    // These are written only by the watch thread and read by main after watch.join().
    bool restarted = false;
    double restartAt = 0, downFor = 0;
    std::thread watch([&] {
        plant::Database plant;
        while (!done) {
            std::string error;
            // The watcher reconnects each round while its connection is closed, which it is after
            // the restart. A failed count leaves `arrived` empty and prints "(down)".
            if (!plant.IsOpen()) plant.Connect(conninfo);
            const auto arrived = plant.Scalar("SELECT count(*) FROM rombexzoz.records", &error);
            int64_t waiting = 0;
            for (const std::string& folder : folders) {
                store::RecordsOutbox outbox;
                store::RecordsStore db;
                std::vector<std::string> notes;
                // Each round opens every station's store and outbox anew only to read its waiting
                // count. A folder that fails to open adds nothing to the backlog.
                if (!db.Open(folder, notes) && !outbox.Open(db.Path())) waiting += outbox.Waiting().value_or(0);
            }
            const double t = Ms(Clock::now() - start) / 1000;
            std::printf("%8.1f %10s %10lld %s\n", t, arrived ? std::to_string(*arrived).c_str() : "(down)",
                        static_cast<long long>(waiting), "");
            std::fflush(stdout);
            // The restart happens once, when half the records are in: for 20 x 1000 that is 10000.
            // downFor covers the stop script, the three-second pause and the start script.
            if (!restarted && arrived && *arrived >= total / 2) {
                restarted = true;
                restartAt = t;
                const auto stop = Clock::now();
                Server("stop");
                std::printf("%8.1f server stopped\n", Ms(Clock::now() - start) / 1000);
                std::this_thread::sleep_for(std::chrono::seconds(3));
                Server("start");
                downFor = Ms(Clock::now() - stop) / 1000;
                std::printf("%8.1f server started again\n", Ms(Clock::now() - start) / 1000);
                plant.Close();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    // The time is taken when the last station finishes its drain, before `done` is set, so the
    // watcher's last half-second sleep is not counted.
    for (std::thread& t : threads) t.join();
    const double seconds = Ms(Clock::now() - start) / 1000;
    done = true;
    watch.join();

    plant::Database plant;
    int64_t arrived = -1, distinct = -1;
    // Connect returns an error only on failure; when it fails, or a count query fails, the counts
    // stay at -1 and cannot equal the total.
    if (!plant.Connect(conninfo)) {
        arrived = plant.Scalar("SELECT count(*) FROM rombexzoz.records").value_or(-1);
        distinct = plant.Scalar("SELECT count(DISTINCT uuid) FROM rombexzoz.records").value_or(-1);
    }
    std::vector<double> write, forward;
    int64_t sent = 0;
    int failures = 0;
    for (const StationFigures& f : figures) {
        write.insert(write.end(), f.writeUs.begin(), f.writeUs.end());
        forward.insert(forward.end(), f.forwardUs.begin(), f.forwardUs.end());
        sent += f.sent;
        failures += f.failures;
    }
    std::printf("\n%d stations x %d records = %lld written in %.1f s: %.0f records/s into the plant database\n",
                stations, chips, static_cast<long long>(total), seconds, static_cast<double>(total) / seconds);
    std::printf("server restarted at %.1f s, down %.1f s; %d failed forwardings (backing off)\n", restartAt, downFor,
                failures);
    std::printf("store write (row + outbox, synced)  p50 %8.1f us   p99 %8.1f us\n", bench::Percentile(write, 0.5),
                bench::Percentile(write, 0.99));
    std::printf("forwarding after a record          p50 %8.1f us   p99 %8.1f us\n", bench::Percentile(forward, 0.5),
                bench::Percentile(forward, 0.99));
    std::printf("plant holds %lld records (%lld distinct), written %lld, sent %lld: %s\n",
                static_cast<long long>(arrived), static_cast<long long>(distinct), static_cast<long long>(total),
                static_cast<long long>(sent), arrived == total && distinct == total ? "equal" : "DIFFERENT");
    fs::remove_all(root);
    Server("cleanup");
    // The exit status checks only the total count; duplicate rows show up only in the printed
    // distinct count.
    return arrived == total ? 0 : 1;
}
