#pragma once
// One value the ledger handed out for one chip.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ledger {

struct Value {
    std::string Series;
    int Stream = 0;                  // 0..3; 0 for a one-counter or list series
    std::optional<uint32_t> Number;  // a number series' number
    std::vector<uint8_t> Bytes;      // what goes into the chip at the scheme's address
    int ListLine = 0;                // a list series' line (from 1); 0 for numbers
    bool Secret = false;
    std::string Sha256;  // of a list line's value: its text as in the file, blanks at its ends left out

    // As records, events and the log carry it: a number as "0x%08X", a
    // list value as its hexadecimal bytes (or its number), a secret one as
    // "line N sha256:HEX" and never its bytes.
    std::string Text() const;
};

}  // namespace ledger
