// Writes the fuzzers' seed corpora from our own writers: small sound files
// and frames, one file each, under the folder given (fuzz/corpus).
//   fuzz-seeds FOLDER
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "firmware/FirmwareBlock.h"
#include "firmware/FirmwareWriter.h"
#include "image/IntelHex.h"
#include "image/ProjectFile.h"
#include "image/SRecord.h"
#include "kit/Ini.h"
#include "protocol/Frame.h"
#include "protocol/OperationState.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Creates the folder tree on every call, so each corpus subfolder exists before its first file is
// written.
void Write(const fs::path& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void Write(const fs::path& folder, const std::string& name, const std::string& text) {
    Write(folder, name, Bytes(text.begin(), text.end()));
}

// Byte i is i * 7 + seed, truncated to 8 bits; with seed 1, byte 37 is 260 mod 256 = 4.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
    return b;
}

Bytes Frame(const Bytes& packet) {
    // The buffer is sized for the worst case of this packet length, then cut to the length
    // EncodeFrame reports.
    Bytes out(protocol::MaxFrameSize(packet.size()));
    out.resize(protocol::EncodeFrame(packet.data(), packet.size(), out.data()));
    return out;
}

// A reply packet: eight header bytes (code, parameter, selectors, data
// length at 6..7), the data, the checksum.
Bytes Reply(uint8_t code, const Bytes& data) {
    Bytes p(8, 0);
    p[0] = code;
    // Little-endian data length: 32 data bytes give p[6] = 0x20 and p[7] = 0.
    p[6] = static_cast<uint8_t>(data.size());
    p[7] = static_cast<uint8_t>(data.size() >> 8);
    p.insert(p.end(), data.begin(), data.end());
    // The checksum covers the header and data before it is appended, and is added low byte first,
    // so a packet is 8 + data + 2 bytes.
    const uint16_t sum = protocol::FrameChecksum(p.data(), 0, static_cast<uint32_t>(p.size() - 1));
    p.push_back(static_cast<uint8_t>(sum));
    p.push_back(static_cast<uint8_t>(sum >> 8));
    return Frame(p);
}

Bytes IdentityFrame() {
    // A 75-byte packet with four fixed leading bytes and the version text from offset 22; the
    // other bytes stay zero.
    Bytes p(75, 0);
    p[0] = 0xA3;
    p[1] = 0xA5;
    p[2] = 0x35;
    p[3] = 0x01;
    const std::string text = "Rombex200ZOZ V2.14";
    std::copy(text.begin(), text.end(), p.begin() + 22);
    return Frame(p);
}

// Receive-path input: four set-up bytes, two of transfer position, then
// deliveries (see fuzz/receive_path.cpp).
Bytes ReceiveInput(const Bytes& setup, const std::vector<std::pair<int, Bytes>>& deliveries) {
    Bytes in(setup);
    // Pads the set-up to four channel bytes plus two position bytes; bytes past six are dropped.
    in.resize(6, 0);
    for (const auto& [channel, bytes] : deliveries) {
        for (size_t at = 0; at < bytes.size(); at += 256) {
            const size_t n = std::min<size_t>(256, bytes.size() - at);
            // Command 01cc with a length byte of n - 1. A 300-byte frame for channel 3 becomes
            // 0x60, 0xFF and 256 bytes, then 0x60, 0x2B and 44 bytes.
            in.push_back(static_cast<uint8_t>(0x40 | (channel - 1) << 4));
            in.push_back(static_cast<uint8_t>(n - 1));
            in.insert(in.end(), bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
        }
    }
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz-seeds FOLDER\n";
        return 2;
    }
    const fs::path root = argv[1];

    const Bytes small = Pattern(40, 1);
    const Bytes wide = Pattern(96, 2);  // crosses a 64 KB boundary below
    Write(root / "intel_hex", "small.hex", image::WriteIntelHex(small, 0, 0, small.size() - 1));
    // 0x0800FFD0 to 0x0801002F is 96 bytes inclusive, and 0x08010000 falls at offset 48.
    Write(root / "intel_hex", "boundary.hex", image::WriteIntelHex(wide, 0x0800FFD0, 0x0800FFD0, 0x0801002F));
    // No bytes and an end address below the start address: the writers' empty case.
    Write(root / "intel_hex", "empty.hex", image::WriteIntelHex({}, 0, 1, 0));
    Write(root / "s_record", "small.s19", image::WriteSRecord(small, 0, 0, small.size() - 1, "seed"));
    Write(root / "s_record", "high.s37", image::WriteSRecord(wide, 0x08000000, 0x08000000, 0x0800005F));
    Write(root / "s_record", "empty.s19", image::WriteSRecord({}, 0, 1, 0));
    std::string iniError;
    Write(root / "ini_file", "settings.ini",
          *kit::FormatIni({{"top", "1", 0}, {"ports/pattern", "/dev/ttyUSB*", 0}, {"link/replyOnDelimiter", "yes", 0}},
                          iniError));

    int counter = 0;
    // Deterministic bytes 0..254 repeating, so the seeds are identical on every run. The counter
    // is shared, so the second project continues where the first stopped.
    const image::RandomByteSource random = [&counter] { return static_cast<uint8_t>(counter++ % 255); };
    image::ProjectFile project;
    project.ChipName = "HC32F460PCTB";
    project.ProductText = "seed";
    project.Flash = Pattern(1024, 3);
    Write(root / "project_file", "flash_only.pbk", image::EncodeProjectFile(project, random));
    project.Data = Pattern(16, 4);
    project.DataSize = 16;
    project.OtpPresent = true;
    // The same project again, now with a 16-byte data area and OTP marked present.
    Write(root / "project_file", "with_data.pbk", image::EncodeProjectFile(project, random));

    firmware::FirmwareFileParts parts;
    parts.Version = "Rombex200ZOZ V2.14";
    parts.HeaderKey = 0x5A3C;
    parts.Image = Pattern(48, 5);
    // End lies 24 past kFirmwareStart: half of the 48 image bytes.
    parts.End = static_cast<uint16_t>(firmware::kFirmwareStart + parts.Image.size() / 2);
    for (size_t i = 0; i < parts.KeyArea.size(); ++i) parts.KeyArea[i] = static_cast<uint8_t>(i * 13);
    // If the builder throws, the message is printed and the program exits with 1; the seeds
    // written before this point stay on disk.
    try {
        Write(root / "firmware_file", "small.rfw", firmware::BuildFirmwareFile(parts));
    } catch (const std::exception& e) {
        std::cerr << "firmware seed: " << e.what() << "\n";
        return 1;
    }

    // Replies with code 0x80: one data byte 0x00, one data byte 0x05, or 32 pattern bytes.
    const Bytes ok = Reply(0x80, {0x00});
    const Bytes fail = Reply(0x80, {0x05});
    const Bytes data = Reply(0x80, Pattern(32, 6));
    // 0xA0 sets bit 7 (online) and bit 5 (busy); indices 0..15 in bits 0..4 select the sixteen
    // named states of the receive fuzzer's table.
    const uint8_t online = 0x80 | 0x20;  // online and busy; add the state index
    Write(root / "receive_path", "identify.bin",
          ReceiveInput({0, 0, 0, 0}, {{1, IdentityFrame()}, {3, IdentityFrame()}}));
    for (uint8_t state = 0; state < 16; ++state) {
        Write(root / "receive_path", "state" + std::to_string(state) + ".bin",
              ReceiveInput({static_cast<uint8_t>(online | state), static_cast<uint8_t>(online | state), 0x80, 0, 0, 4},
                           {{1, ok}, {2, fail}, {1, data}, {3, ok}}));
    }
    return 0;
}
