#pragma once
// The chip in a unit's socket: Flash contents, data memory, option bytes,
// protection and its unique identifier. Flash behaves like NOR Flash:
// programming only clears bits, erasing sets them all.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class ChipKind { Blank, Full, ReadProtected, WriteProtected };

std::optional<ChipKind> ParseChipKind(const std::string& word);
const char* ChipKindName(ChipKind kind);

constexpr uint32_t kDefaultFlashBytes = 128 * 1024;
constexpr size_t kDataMemorySize = 4096;
constexpr size_t kOptionBytes = 128;
constexpr size_t kChipIdSize = 12;

// Identifier of the chip numbered chipNumber (1, 2, ...) in unit index.
std::array<uint8_t, kChipIdSize> MakeChipId(int unitIndex, uint32_t chipNumber);

class SimChip {
public:
    SimChip(ChipKind kind, std::array<uint8_t, kChipIdSize> id);

    // Takes the Flash size a header announces; contents within it are kept,
    // new bytes are erased ones (or written ones on a "full" chip).
    void FitFlash(uint32_t bytes);
    uint32_t FlashBytes() const { return static_cast<uint32_t>(flash_.size()); }

    bool IsBlank() const;
    bool ReadProtected() const { return readProtected_; }
    bool WriteProtected() const { return writeProtected_; }
    void SetReadProtected() { readProtected_ = true; }
    ChipKind Kind() const;

    // Clears Flash, data memory, option bytes and protection.
    void Erase();
    // Programs count bytes at a Flash offset (bytes beyond Flash are
    // dropped). False when a bit would have to go from 0 to 1.
    bool Program(uint32_t offset, const uint8_t* bytes, size_t count);
    // Copies count bytes from a Flash offset; bytes beyond Flash read 0xFF.
    void Read(uint32_t offset, uint8_t* out, size_t count) const;

    bool ProgramData(uint32_t offset, const uint8_t* bytes, size_t count);
    const std::array<uint8_t, kDataMemorySize>& Data() const { return data_; }
    std::array<uint8_t, kOptionBytes>& Options() { return options_; }
    const std::array<uint8_t, kOptionBytes>& Options() const { return options_; }
    const std::array<uint8_t, kChipIdSize>& Id() const { return id_; }
    const std::vector<uint8_t>& Flash() const { return flash_; }

private:
    std::vector<uint8_t> flash_;
    uint8_t fill_ = 0xFF;  // what Flash grown by FitFlash holds
    std::array<uint8_t, kDataMemorySize> data_;
    std::array<uint8_t, kOptionBytes> options_;
    std::array<uint8_t, kChipIdSize> id_;
    bool readProtected_ = false;
    bool writeProtected_ = false;
};

}  // namespace sim
