/*
 * Formats one handed-out value as text: secret, number or hexadecimal bytes, in that order.
 */
#include "ledger/Value.h"

#include <cstdio>

namespace ledger {

std::string Value::Text() const {
    char text[32];
    // Checked first: a secret value never shows its number or bytes.
    if (Secret) return "line " + std::to_string(ListLine) + " sha256:" + Sha256;
    if (Number) {
        std::snprintf(text, sizeof text, "0x%08X", *Number);
        return text;
    }
    std::string hex;
    for (const uint8_t byte : Bytes) {
        std::snprintf(text, sizeof text, "%02X", byte);
        hex += text;
    }
    return hex;
}

}  // namespace ledger
