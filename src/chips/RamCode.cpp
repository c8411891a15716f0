/*
 * Maps a chip name's seven-character family prefix to one of three RAM-code images and names each
 * image by its letter.
 */
#include "chips/RamCode.h"

namespace chips {

RamCodeImage SelectRamCode(std::string_view chipName) {
    // substr of a shorter name gives the whole name, so a name under seven characters matches no
    // prefix and gets C.
    const auto family = chipName.substr(0, 7);
    if (family == "HC32F00" || family == "HC32L10") return {RamCode::A, kRamCodeImageA};
    if (family == "HC32L15" || family == "HC32F14") return {RamCode::B, kRamCodeImageB};
    return {RamCode::C, kRamCodeImageC};
}

std::string_view RamCodeLetter(RamCode which) {
    switch (which) {
        case RamCode::A: return "A";
        case RamCode::B: return "B";
        case RamCode::C: return "C";
    }
    return "C";
}

}  // namespace chips
