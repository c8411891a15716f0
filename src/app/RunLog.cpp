// The information log written as it comes: at start-up a file of its own,
// Log/ZOZ_<date>_<time>.log named with the start time, gets every line the
// moment it is logged, in the system's text, so that a kill or a power cut
// costs no line already shown. Beside it a marker, <log>.running, holds the
// process id and the start time: a clean close removes both (the log only
// when it holds six lines or fewer), and a marker whose process is gone
// tells the next start that a run ended without closing.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/MainForm.h"
#include "kit/AtomicFile.h"
#include "kit/System.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkerExtension = ".running";
constexpr uintmax_t kMarkerMaxBytes = 1024;

struct Marker {
    long pid = 0;
    std::string started;
};

std::optional<Marker> ReadMarker(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) > kMarkerMaxBytes || error) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    Marker marker;
    std::string pid;
    if (!std::getline(in, pid) || !std::getline(in, marker.started)) return std::nullopt;
    try {
        marker.pid = std::stol(pid);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return marker;
}

}  // namespace

void MainForm::ReportUncleanEnds() {
    std::error_code error;
    fs::directory_iterator it(fs::path(programFolder_) / "Log", error);
    if (error) return;
    for (const fs::directory_entry& entry : it) {
        const fs::path path = entry.path();
        if (path.extension() != kMarkerExtension) continue;
        const std::optional<Marker> marker = ReadMarker(path);
        if (!marker || kit::ProcessRunning(marker->pid)) continue;
        AppendInfo("The previous run (started " + marker->started + ") did not end cleanly; its log is " +
                   path.stem().string());
        fs::remove(path, error);
    }
}

void MainForm::StartRunLog() {
    std::string error;
    logFile_ = kit::LogFile::Create(programFolder_ + "Log/" + LogFileName(), &error);
    if (!logFile_) {
        AppendInfo("Log file: cannot create " + programFolder_ + "Log/" + LogFileName() + ": " + error);
        return;
    }
    runMarker_ = logFile_->Path() + kMarkerExtension;
    const std::string marker =
        std::to_string(getpid()) + "\n" + env_.clock.ShortDateText() + " " + env_.clock.LongTimeText() + "\n";
    if (kit::WriteFileAtomically(runMarker_, marker)) runMarker_.clear();
    // The lines logged before the file existed, then every line as it comes.
    Controls.Log.InfoMemo.forEachLine(
        [this](const std::string& line) { logFile_->AppendLine(kit::ToSystemText(line)); });
    Controls.Log.InfoMemo.setOnAppend([this](const std::string& line) {
        if (logFile_) logFile_->AppendLine(kit::ToSystemText(line));
    });
}

bool MainForm::EndRunLog() {
    Controls.Log.InfoMemo.setOnAppend(nullptr);
    bool written = true;
    if (logFile_) {
        written = !logFile_->Failed();
        if (logFile_->Lines() < kLogFileMinLines)
            logFile_->Remove();
        else
            logFile_->Close();
        logFile_.reset();
    }
    if (!runMarker_.empty()) {
        std::error_code ignored;
        fs::remove(runMarker_, ignored);
        runMarker_.clear();
    }
    return written;
}

}  // namespace app
