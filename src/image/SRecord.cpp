/*
 * Reads and writes Motorola S-record text. ReadSRecord decodes each line's hex and checks its
 * count byte and checksum. It collects S1 to S3 data into DataRuns, checks S5 and S6 counts
 * against the data records seen so far, and stops at the first S7, S8 or S9. The target receives
 * the data only after an end record is found. WriteSRecord clamps the requested range to the
 * buffer and 32 bits, chooses one address width for the whole file, and emits a header record,
 * 16-byte data records and a matching end record.
 */
#include "image/SRecord.h"

#include <algorithm>

#include "image/TextRecords.h"
#include "kit/AtomicFile.h"

namespace image {

namespace {

using records::Line;

// Count byte, up to 255 following bytes.
constexpr size_t kMaxRecordBytes = 256;
// The header text written in the S0 record is cut to this many bytes.
constexpr size_t kMaxHeader = 64;

// Address bytes of each record type; 0 for S4, which has no defined use.
constexpr size_t kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

}  // namespace

LoadOutcome ReadSRecord(std::string_view text, const std::string& fileName, const LoadTarget& target) {
    LoadOutcome outcome;
    auto fail = [&](size_t line, std::string message) {
        outcome.Error = FileError{fileName, line, std::move(message)};
        return outcome;
    };

    // Sized from the text length, since each data byte takes at least two hex characters.
    records::DataRuns runs(text.size() / 2 + 16);
    records::LineScanner lines(text);
    Line line;
    uint8_t record[kMaxRecordBytes];
    uint64_t dataRecords = 0;
    bool ended = false;
    while (lines.Next(line)) {
        if (line.Length == 0) continue;
        if (line.Text[0] != 'S' && line.Text[0] != 's') return fail(line.Number, "record does not start with 'S'");
        if (line.Length < 2) return fail(line.Number, "record too short");
        const char typeChar = line.Text[1];
        if (typeChar < '0' || typeChar > '9' || typeChar == '4') {
            const bool printable = typeChar > ' ' && typeChar < 0x7F;
            return fail(line.Number, printable ? std::string("unknown record type S") + typeChar
                                               : "unknown record type " + records::CharacterName(typeChar));
        }
        const int type = typeChar - '0';
        size_t count = 0;
        std::string fault = records::DecodeHex(line, 2, record, kMaxRecordBytes, count);
        if (!fault.empty()) return fail(line.Number, fault);
        const size_t addressBytes = kAddressBytes[type];
        // A record needs its count byte, its address bytes and a checksum byte at the least.
        if (count < 2 + addressBytes)
            return fail(line.Number, "record too short for an S" + std::to_string(type) + " record");
        const size_t length = record[0];  // bytes after the count: address, data, checksum
        // The count byte counts every byte after itself, so the decoded total must be one more.
        if (count != length + 1)
            return fail(line.Number, "bad length: the record says " + std::to_string(length) +
                                         " bytes follow but holds " + std::to_string(count - 1));
        uint8_t sum = 0;
        for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + record[i]);
        // Summing every byte, checksum included, must give 0xFF. The expected value is 0xFF minus
        // the sum of the other bytes.
        if (sum != 0xFF) {
            const uint8_t expected = static_cast<uint8_t>(0xFF - (sum - record[count - 1]));
            return fail(line.Number, "bad checksum " + records::HexByteMessage(record[count - 1]) + ", expected " +
                                         records::HexByteMessage(expected));
        }
        uint64_t address = 0;
        for (size_t i = 0; i < addressBytes; ++i) address = address << 8 | record[1 + i];
        const uint8_t* data = record + 1 + addressBytes;
        const size_t dataLength = count - 2 - addressBytes;
        switch (type) {
            case 1:
            case 2:
            case 3:
                runs.Add(address, data, dataLength);
                ++dataRecords;
                break;
            case 5:
            case 6: {
                if (dataLength != 0)
                    return fail(line.Number,
                                "bad length for an S" + std::to_string(type) + " record: it holds no data");
                // The count field is 16 or 24 bits wide; a longer file counts modulo that.
                const uint64_t mask = type == 5 ? 0xFFFF : 0xFFFFFF;
                // A file with 65,537 data records passes an S5 count of 1, since only the low 16
                // bits are compared.
                if (address != (dataRecords & mask))
                    return fail(line.Number, "record count " + std::to_string(address) + " does not match the " +
                                                 std::to_string(dataRecords) + " data records before it");
                break;
            }
            case 7:
            case 8:
            case 9: ended = true; break;
            default:  // S0 header: its text is not used
                break;
        }
        if (ended) break;
    }
    // The line number is at least 1, so empty text still names a line.
    if (!ended) return fail(std::max<size_t>(lines.LinesSeen(), 1), "missing end record (S7, S8 or S9)");
    // Nothing reaches the target until the whole file up to its end record has checked out.
    outcome.Result = runs.ApplyTo(target);
    return outcome;
}

LoadOutcome LoadSRecordFile(const std::string& path, const LoadTarget& target) {
    std::string text;
    if (auto error = ReadWholeFile(path, text, kMaxTextObjectFileBytes)) return LoadOutcome{std::move(error), {}};
    return ReadSRecord(text, path, target);
}

namespace {

char* PutRecord(char* out, char type, uint64_t address, size_t addressBytes, const uint8_t* data, size_t n) {
    const auto count = static_cast<uint8_t>(addressBytes + n + 1);
    // The sum starts with the count byte and adds each address and data byte. The stored checksum
    // is the complement of its low byte.
    unsigned sum = count;
    *out++ = 'S';
    *out++ = type;
    out = records::PutHexByte(out, count);
    // Address bytes are written most significant first.
    for (size_t i = addressBytes; i-- > 0;) {
        const auto b = static_cast<uint8_t>(address >> (8 * i));
        sum += b;
        out = records::PutHexByte(out, b);
    }
    for (size_t i = 0; i < n; ++i) {
        sum += data[i];
        out = records::PutHexByte(out, data[i]);
    }
    out = records::PutHexByte(out, static_cast<uint8_t>(~sum));
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

}  // namespace

std::string WriteSRecord(std::span<const uint8_t> buffer, uint64_t bufferBase, uint64_t first, uint64_t last,
                         std::string_view header) {
    constexpr uint64_t kTop = 0xFFFFFFFFu;
    // held is the last address the buffer covers; the range is then clipped to it, to the buffer
    // base and to 32 bits.
    const uint64_t held = buffer.empty() ? 0 : bufferBase + buffer.size() - 1;
    first = std::max(first, bufferBase);
    last = std::min({last, held, kTop});
    const bool empty = buffer.empty() || first > last;
    const uint64_t size = empty ? 0 : last - first + 1;
    header = header.substr(0, kMaxHeader);

    // The highest address written picks the record type for the whole file.
    char dataType = '1', endType = '9';
    size_t addressBytes = 2;
    // With last at 0x1FFFF, the whole file uses S2 records with 3 address bytes and ends with S8.
    if (!empty && last > 0xFFFFFF) {
        dataType = '3', endType = '7', addressBytes = 4;
    } else if (!empty && last > 0xFFFF) {
        dataType = '2', endType = '8', addressBytes = 3;
    }

    std::string text;
    // Counts "S", the type, the count, two hex characters per address, data and checksum byte, and
    // CR LF for a full 16-byte record.
    const size_t perRecord = 2 + 2 + 2 * (addressBytes + 16 + 1) + 2;
    // This is an upper bound covering the data records, the header and the end record. The string
    // is trimmed to the bytes actually written at the end.
    text.resize((size / 16 + 1) * perRecord + (header.size() + 4) * 2 + 8 + perRecord);
    char* out = text.data();
    out = PutRecord(out, '0', 0, 2, reinterpret_cast<const uint8_t*>(header.data()), header.size());
    for (uint64_t address = first; !empty && address <= last;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(16, last - address + 1));
        out = PutRecord(out, dataType, address, addressBytes, buffer.data() + (address - bufferBase), n);
        address += n;
    }
    // 11 minus the type digit gives the end record's address width: S9 takes 2, S8 takes 3 and S7
    // takes 4.
    out = PutRecord(out, endType, 0, 11 - static_cast<size_t>(endType - '0'), nullptr, 0);
    text.resize(static_cast<size_t>(out - text.data()));
    return text;
}

std::optional<FileError> SaveSRecordFile(const std::string& path, std::span<const uint8_t> buffer, uint64_t bufferBase,
                                         uint64_t first, uint64_t last, std::string_view header) {
    const std::string text = WriteSRecord(buffer, bufferBase, first, last, header);
    if (auto error = kit::WriteFileAtomically(path, text)) return FileError{path, 0, *error};
    return std::nullopt;
}

}  // namespace image
