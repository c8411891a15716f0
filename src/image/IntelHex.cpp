/*
 * Parses Intel HEX text line by line and collects data records in a records::DataRuns.
 * runs.ApplyTo is reached only after a 01 record, and every fault returns before it, so a faulty
 * file never reaches the target. The writer formats records straight into a string sized
 * beforehand and trims it to the length actually written. SaveIntelHexFile only joins the writer
 * to an atomic file write.
 */
#include "image/IntelHex.h"

#include <algorithm>

#include "image/TextRecords.h"
#include "kit/AtomicFile.h"

namespace image {

namespace {

using records::Line;

// A record holds at most 255 data bytes plus count, address, type and checksum.
constexpr size_t kMaxRecordBytes = 255 + 5;

}  // namespace

LoadOutcome ReadIntelHex(std::string_view text, const std::string& fileName, const LoadTarget& target) {
    LoadOutcome outcome;
    // Stores the error and returns a copy of the outcome; needLength calls it and leaves the
    // return to its caller.
    auto fail = [&](size_t line, std::string message) {
        outcome.Error = FileError{fileName, line, std::move(message)};
        return outcome;
    };

    records::DataRuns runs(text.size() / 2 + 16);
    records::LineScanner lines(text);
    Line line;
    uint8_t record[kMaxRecordBytes];
    // Kept 64-bit so that upper + offset is not wrapped to 32 bits before it reaches the 64-bit
    // address ranges.
    uint64_t upper = 0;  // base address set by the last 02 or 04 record
    bool ended = false;
    while (lines.Next(line)) {
        if (line.Length == 0) continue;
        if (line.Text[0] != ':') return fail(line.Number, "record does not start with ':'");
        size_t count = 0;
        // Decoding starts after the ':' at index 1; count receives the number of bytes decoded.
        std::string fault = records::DecodeHex(line, 1, record, kMaxRecordBytes, count);
        if (!fault.empty()) return fail(line.Number, fault);
        if (count < 5) return fail(line.Number, "record too short");
        const size_t length = record[0];
        // Count, two address bytes, type and checksum make the 5: a record with 4 data bytes must
        // decode to 9 bytes.
        if (count != length + 5)
            return fail(line.Number, "bad length: the record says " + std::to_string(length) +
                                         " data bytes but holds " + std::to_string(count - 5));
        // The sum of every byte, the checksum included, must be 0 mod 256. expected is the
        // checksum that would reach that: with a stored 0x10 and a sum of 0x05, it is 0x0B.
        uint8_t sum = 0;
        for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + record[i]);
        if (sum != 0) {
            const uint8_t expected = static_cast<uint8_t>(record[count - 1] - sum);
            return fail(line.Number, "bad checksum " + records::HexByteMessage(record[count - 1]) + ", expected " +
                                         records::HexByteMessage(expected));
        }
        const uint32_t offset = static_cast<uint32_t>(record[1]) << 8 | record[2];
        const uint8_t type = record[3];
        const uint8_t* data = record + 4;
        auto needLength = [&](size_t wanted) {
            if (length == wanted) return true;
            fail(line.Number, "bad length for a type " + records::HexByteMessage(type).substr(2) + " record: " +
                                  std::to_string(length) + " data bytes, must be " + std::to_string(wanted));
            return false;
        };
        switch (type) {
            // Data records need no length check of their own: count already matched the length
            // byte.
            case 0x00: runs.Add(upper + offset, data, length); break;
            case 0x01:
                if (!needLength(0)) return outcome;
                ended = true;
                break;
            case 0x02:
                if (!needLength(2)) return outcome;
                // Segment base, shifted left by 4: data 0x12 0x00 gives 0x12000.
                upper = (static_cast<uint64_t>(data[0]) << 8 | data[1]) << 4;
                break;
            case 0x04:
                if (!needLength(2)) return outcome;
                // Linear base, shifted left by 16: data 0x08 0x00 gives 0x08000000.
                upper = (static_cast<uint64_t>(data[0]) << 8 | data[1]) << 16;
                break;
            case 0x03:
            case 0x05:
                if (!needLength(4)) return outcome;
                break;
            default: return fail(line.Number, "unknown record type " + records::HexByteMessage(type));
        }
        // Stops at the end record, so any lines after it are never decoded.
        if (ended) break;
    }
    if (!ended) return fail(std::max<size_t>(lines.LinesSeen(), 1), "missing end record (type 01)");
    outcome.Result = runs.ApplyTo(target);
    return outcome;
}

LoadOutcome LoadIntelHexFile(const std::string& path, const LoadTarget& target) {
    std::string text;
    if (auto error = ReadWholeFile(path, text, kMaxTextObjectFileBytes)) return LoadOutcome{std::move(error), {}};
    return ReadIntelHex(text, path, target);
}

std::string WriteIntelHex(std::span<const uint8_t> buffer, uint64_t bufferBase, uint64_t first, uint64_t last) {
    constexpr uint64_t kTop = 0xFFFFFFFFu;
    std::string text;
    // Highest address the buffer holds. For an empty buffer this is 0, but the empty flag
    // overrides it.
    const uint64_t held = buffer.empty() ? 0 : bufferBase + buffer.size() - 1;
    first = std::max(first, bufferBase);
    last = std::min({last, held, kTop});
    const bool empty = buffer.empty() || first > last;
    const uint64_t size = empty ? 0 : last - first + 1;
    // 45 characters per 16-byte record, 17 per 04 record, 13 for the end.
    text.resize((size / 16 + 2) * 45 + (size / 65536 + 2) * 17 + 13);
    char* out = text.data();
    uint64_t address = first;
    // An upper value no address can have, so the first pass always writes a 04 record.
    uint64_t upper = UINT64_MAX;
    while (!empty && address <= last) {
        if ((address >> 16) != upper) {
            upper = address >> 16;
            const uint8_t hi = static_cast<uint8_t>(upper >> 8), lo = static_cast<uint8_t>(upper);
            std::memcpy(out, ":02000004", 9);
            out = records::PutHexByte(out + 9, hi);
            out = records::PutHexByte(out, lo);
            // The checksum negates 2 (length) + 4 (type) + hi + lo. Upper 0x0800 gives -(14),
            // which is 0xF2.
            out = records::PutHexByte(out, static_cast<uint8_t>(-(2 + 4 + hi + lo)));
            *out++ = '\r';
            *out++ = '\n';
        }
        // Start of the next 64 KB block. At address 0x1FFF8 the boundary is 0x20000, so this
        // record takes 8 bytes.
        const uint64_t boundary = (address | 0xFFFF) + 1;
        const size_t n = static_cast<size_t>(std::min<uint64_t>({16, last - address + 1, boundary - address}));
        const uint8_t* data = buffer.data() + (address - bufferBase);
        const uint8_t ah = static_cast<uint8_t>(address >> 8), al = static_cast<uint8_t>(address);
        // Record type 00 adds nothing to the sum; the low byte of the negated total becomes the
        // checksum.
        unsigned sum = static_cast<unsigned>(n) + ah + al;
        *out++ = ':';
        out = records::PutHexByte(out, static_cast<uint8_t>(n));
        out = records::PutHexByte(out, ah);
        out = records::PutHexByte(out, al);
        *out++ = '0';
        *out++ = '0';
        for (size_t i = 0; i < n; ++i) {
            sum += data[i];
            out = records::PutHexByte(out, data[i]);
        }
        out = records::PutHexByte(out, static_cast<uint8_t>(-sum));
        *out++ = '\r';
        *out++ = '\n';
        address += n;
    }
    std::memcpy(out, ":00000001FF\r\n", 13);
    out += 13;
    // Trims the presized buffer to the characters actually written.
    text.resize(static_cast<size_t>(out - text.data()));
    return text;
}

std::optional<FileError> SaveIntelHexFile(const std::string& path, std::span<const uint8_t> buffer, uint64_t bufferBase,
                                          uint64_t first, uint64_t last) {
    const std::string text = WriteIntelHex(buffer, bufferBase, first, last);
    if (auto error = kit::WriteFileAtomically(path, text)) return FileError{path, 0, *error};
    return std::nullopt;
}

}  // namespace image
