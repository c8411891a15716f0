/*
 * Chooses the loader for a file name by its extension, with separate rules for object, option and
 * OTP files.
 */
#include "image/FileKinds.h"

#include <string>

namespace image {

namespace {

// The extension from the last "." on, in upper case; empty without a dot
// in the last path component.
std::string UpperExtension(std::string_view fileName) {
    const auto dot = fileName.find_last_of('.');
    const auto slash = fileName.find_last_of("/\\");
    // A dot before the last slash belongs to a directory name, so "dir.v2/image" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
    // ext keeps the dot, so ".s19" becomes ".S19", and index 1 is the first letter.
    std::string ext(fileName.substr(dot));
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

bool IsSRecordExtension(const std::string& ext) {
    // Accepts ".S1" followed by any digit, with anything after it: ".S19", ".S10" and ".S19X" all
    // match.
    return ext.size() >= 4 && ext[1] == 'S' && ext[2] == '1' && ext[3] >= '0' && ext[3] <= '9';
}

}  // namespace

FileKind ObjectFileKind(std::string_view fileName) {
    const std::string ext = UpperExtension(fileName);
    if (ext == ".HEX") return FileKind::IntelHex;
    if (IsSRecordExtension(ext)) return FileKind::SRecord;
    if (ext == ".BIN") return FileKind::Binary;
    return FileKind::None;
}

FileKind OptionFileKind(std::string_view fileName) {
    const std::string ext = UpperExtension(fileName);
    if (ext.size() < 4) return FileKind::None;
    // compare(1, 3) accepts any extension that starts with HEX, such as ".HEXA", whereas
    // ObjectFileKind needs exactly ".HEX".
    if (ext.compare(1, 3, "HEX") == 0) return FileKind::IntelHex;
    if (IsSRecordExtension(ext)) return FileKind::SRecord;
    if (ext.compare(1, 3, "BIN") == 0) return FileKind::Binary;
    return FileKind::None;
}

FileKind OtpFileKind(std::string_view fileName) {
    const std::string ext = UpperExtension(fileName);
    if (ext == ".HEX") return FileKind::IntelHex;
    if (ext == ".S19") return FileKind::SRecord;
    // Any other name, including one with no extension, is read as a binary file.
    return FileKind::Binary;
}

}  // namespace image
