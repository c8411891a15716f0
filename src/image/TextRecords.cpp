/*
 * Helpers for the record readers. A line scanner hands out lines trimmed of blanks and line ends,
 * and each keeps the column where its text starts. A hex decoder reads record bodies and reports
 * faults by column. DataRuns gathers every decoded byte in one growing buffer, together with a
 * list of address runs. Nothing reaches the target until ApplyTo copies the runs in file order,
 * after the reader has checked the whole file. MergeRanges collapses the stored and skipped ranges
 * that ApplyTo reports.
 */
#include "image/TextRecords.h"

#include <algorithm>
#include <cstdio>

namespace image::records {

std::string CharacterName(unsigned char c) {
    char text[16];
    // Only 0x21..0x7E are shown as characters, so a space appears as 0x20.
    if (c >= 0x21 && c < 0x7F)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

bool LineScanner::Next(Line& line) {
    if (pos_ >= text_.size()) return false;
    const char* start = text_.data() + pos_;
    const size_t rest = text_.size() - pos_;
    const void* end = std::memchr(start, '\n', rest);
    // A last line without LF still counts. An empty text yields no lines, while "a\n" yields one,
    // because pos_ then reaches the end.
    size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - start) : rest;
    pos_ += end ? length + 1 : rest;
    ++number_;
    size_t first = 0;
    while (first < length && (start[first] == ' ' || start[first] == '\t')) ++first;
    while (length > first && (start[length - 1] == '\r' || start[length - 1] == ' ' || start[length - 1] == '\t'))
        --length;
    line.Text = start + first;
    line.Length = length - first;
    line.Column = first + 1;
    line.Number = number_;
    return true;
}

std::string DecodeHex(const Line& line, size_t from, uint8_t* out, size_t maxBytes, size_t& count) {
    const auto* text = reinterpret_cast<const unsigned char*>(line.Text);
    // from must be at most line.Length, or this unsigned difference wraps.
    const size_t digits = line.Length - from;
    const size_t pairs = digits / 2;
    count = 0;
    for (size_t i = 0; i < pairs; ++i) {
        const size_t at = from + 2 * i;
        const uint8_t hi = kHexValue[text[at]];
        const uint8_t lo = kHexValue[text[at + 1]];
        // kHexValue marks non-hex characters with 0xFF, so bit 7 in either digit flags a fault,
        // and the first bad digit of the pair is the one named.
        if ((hi | lo) & 0x80) {
            const size_t bad = hi & 0x80 ? at : at + 1;
            return "non-hex character " + CharacterName(text[bad]) + " in column " + std::to_string(line.Column + bad);
        }
        // Up to maxBytes pairs fit in out. The next pair is refused, but only after its characters
        // were checked.
        if (i == maxBytes) return "record too long";
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    // A single trailing digit is reported as a bad character if it is one, otherwise as an odd
    // digit count. In every fault case count stays 0.
    if (digits % 2) {
        const size_t last = line.Length - 1;
        if (kHexValue[text[last]] & 0x80)
            return "non-hex character " + CharacterName(text[last]) + " in column " +
                   std::to_string(line.Column + last);
        return "odd number of hex digits";
    }
    count = pairs;
    return {};
}

DataRuns::DataRuns(size_t capacityHint) {
    capacity_ = std::max<size_t>(capacityHint, 256);
    bytes_ = std::make_unique_for_overwrite<uint8_t[]>(capacity_);
}

void DataRuns::Grow(size_t needed) {
    // The capacity doubles until the need fits: 256 bytes needing 700 becomes 512, then 1024. Only
    // the used bytes are copied over.
    size_t capacity = capacity_ * 2;
    while (capacity < needed) capacity *= 2;
    auto bytes = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    std::memcpy(bytes.get(), bytes_.get(), used_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

void DataRuns::Add(uint64_t address, const uint8_t* data, size_t length) {
    if (length == 0) return;
    if (used_ + length > capacity_) Grow(used_ + length);
    std::memcpy(bytes_.get() + used_, data, length);
    // Consecutive records that continue each other become one run.
    if (!runs_.empty()) {
        Run& last = runs_.back();
        // A run at 0x1000 of 16 bytes followed by a record at 0x1010 grows into one 32-byte run.
        if (last.Offset + last.Length == used_ && last.Address + last.Length == address) {
            last.Length += length;
            used_ += length;
            return;
        }
    }
    runs_.push_back({address, used_, length});
    used_ += length;
}

LoadResult DataRuns::ApplyTo(const LoadTarget& target) const {
    LoadResult result;
    const uint64_t begin = target.BaseAddress;
    const uint64_t end = begin + target.Buffer.size();  // one past the last address held
    std::vector<AddressRange> skipped, stored;
    for (const Run& run : runs_) {
        const uint64_t runEnd = run.Address + run.Length;
        // The run is clipped to [begin, end); lo < hi means some part of it lies in the buffer.
        const uint64_t lo = std::max(run.Address, begin);
        const uint64_t hi = std::min(runEnd, end);
        if (lo < hi) {
            std::memcpy(target.Buffer.data() + (lo - begin), bytes_.get() + run.Offset + (lo - run.Address),
                        static_cast<size_t>(hi - lo));
            // The Stored flag lets the first stored part set First and Last whatever their initial
            // values are. Bytes written by overlapping runs count once per run in BytesStored.
            if (!result.Stored || lo < result.First) result.First = lo;
            if (!result.Stored || hi - 1 > result.Last) result.Last = hi - 1;
            result.Stored = true;
            result.BytesStored += hi - lo;
            stored.push_back({lo, hi - 1});
        }
        // With BaseAddress 0x1000 and 0x100 bytes, a run at 0x0FF0 of 0x20 bytes stores
        // 0x1000..0x100F and skips 0x0FF0..0x0FFF.
        if (run.Address < begin) skipped.push_back({run.Address, std::min(runEnd, begin) - 1});
        if (runEnd > end) skipped.push_back({std::max(run.Address, end), runEnd - 1});
    }
    result.Skipped = MergeRanges(std::move(skipped));
    result.StoredRanges = MergeRanges(std::move(stored));
    return result;
}

std::vector<AddressRange> MergeRanges(std::vector<AddressRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const AddressRange& a, const AddressRange& b) { return a.First < b.First; });
    std::vector<AddressRange> merged;
    for (const auto& r : ranges) {
        // Ranges that overlap or touch merge, so 0..9 and 10..15 become 0..15.
        if (!merged.empty() && r.First <= merged.back().Last + 1)
            merged.back().Last = std::max(merged.back().Last, r.Last);
        else
            merged.push_back(r);
    }
    return merged;
}

}  // namespace image::records
