/*
 * Spills lines to a file. The first Append after construction or Clear truncates the file and
 * later ones append to it. ForEachLine rereads the lines with getline, and Clear removes the file.
 */
#include "kit/LogSpill.h"

#include <cstdio>
#include <fstream>

namespace kit {

LogSpill::~LogSpill() { Clear(); }

bool LogSpill::Append(std::span<const std::string> lines) {
    std::ofstream out(path_, std::ios::binary | (created_ ? std::ios::app : std::ios::trunc));
    // Set even when the write fails, so Clear still removes whatever was made.
    created_ = true;
    for (const std::string& line : lines) out << line << '\n';
    out.flush();
    if (!out) {
        failed_ = true;
        return false;
    }
    lines_ += lines.size();
    return true;
}

void LogSpill::ForEachLine(const std::function<void(const std::string&)>& each) const {
    if (!created_) return;
    std::ifstream in(path_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) each(line);
}

void LogSpill::Clear() {
    if (created_) std::remove(path_.c_str());
    created_ = false;
    failed_ = false;
    lines_ = 0;
}

}  // namespace kit
