#pragma once
// Where a bounded log keeps its older lines: a plain file, one line per text
// line, appended to as lines leave memory and read back whole when the log
// is written out.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kit {

class LogSpill {
public:
    // The file is created (emptied) at the first Append.
    explicit LogSpill(std::string path) : path_(std::move(path)) {}
    ~LogSpill();  // removes the file
    LogSpill(const LogSpill&) = delete;
    LogSpill& operator=(const LogSpill&) = delete;

    const std::string& Path() const { return path_; }
    // Appends the lines; false when the file could not be written (the lines
    // are lost, Failed() stays set until the next Clear).
    bool Append(std::span<const std::string> lines);
    // Calls each with every line appended since the last Clear, in order.
    void ForEachLine(const std::function<void(const std::string&)>& each) const;
    // Forgets every line (the file is removed).
    void Clear();
    uint64_t Lines() const { return lines_; }
    bool Failed() const { return failed_; }

private:
    std::string path_;
    uint64_t lines_ = 0;
    bool created_ = false;
    bool failed_ = false;
};

}  // namespace kit
