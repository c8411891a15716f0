#pragma once
// Which reader a file goes to, by the extension of its name (from the last
// "." on, compared in upper case). Each load command has its own table.
#include <string_view>

namespace image {

enum class FileKind { None, IntelHex, SRecord, Binary };

// Object files for the Flash image: ".HEX"; ".S1" followed by a digit (also
// longer ones such as ".S19X"); ".BIN"; anything else reads nothing.
FileKind ObjectFileKind(std::string_view fileName);

// Option-byte files: "HEX" or "BIN" right after the dot (".HEXA" too);
// S-records as for object files.
FileKind OptionFileKind(std::string_view fileName);

// OTP data files: ".HEX", ".S19", every other name binary.
FileKind OtpFileKind(std::string_view fileName);

}  // namespace image
