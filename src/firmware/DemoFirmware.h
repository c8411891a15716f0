#pragma once
// The firmware file --demo makes for its simulated units: it is no firmware
// for a real unit, so a unit must never be upgraded with it automatically.
// The file is known by a fingerprint of what the program reads from it.
#include <string>

#include "firmware/FirmwareFile.h"

namespace firmware {

// SHA-1 over the file's version field, its start and end, its key block and
// the 65,536-byte buffer as read (the descrambled image first): two files
// that send the same bytes to a unit have the same fingerprint.
// In hexadecimal, lower case.
std::string Fingerprint(const FirmwareFile& file);

// The fingerprint of the demo's file (the simulator's sample firmware of
// its default version, as `rombexzoz-sim make-firmware` writes it too).
std::string DemoFirmwareFingerprint();

// True when the file is the demo's.
bool IsDemoFirmware(const FirmwareFile& file);

}  // namespace firmware
