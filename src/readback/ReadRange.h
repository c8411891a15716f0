#pragma once
// "Read Address": the range the operator asks for. The range keeps its
// values for the life of the program, so the read address form
// (app::TSetAddressForm) shows the last values used.
#include <cstdint>
#include <string>

namespace readback {

constexpr int64_t kMinReadLength = 16;
constexpr int64_t kMaxReadLength = 4096;
constexpr uint32_t kReadAddressAlign = 0xFFFFFFF0u;  // the address's low four bits are cleared

struct ReadBackRange {
    uint32_t ReadBackAddress = 0;  // a multiple of 16 once set
    uint16_t ReadBackLength = 0;   // 16..4096 once set; 0 until the dialog was confirmed
};

// A length pulled into 16..4096.
uint16_t ClampReadLength(int64_t length);

// The stored address as the form shows it: "0x%08X".
std::string ReadAddressText(const ReadBackRange& range);

// Stores the typed address with its low four bits cleared and the length
// pulled into 16..4096. Throws kit::ConvertError for an address that is
// not a number; the range then keeps its previous values.
void SetReadRange(ReadBackRange& range, const std::string& addressText, int64_t length);

}  // namespace readback
