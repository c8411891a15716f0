/*
 * Names files so that none replaces another. Numbered names from the wanted path go to
 * CreateFileAtomically, which takes the first one not in use.
 */
#include "kit/UniqueFile.h"

namespace kit {

std::string NumberedName(const std::string& path, unsigned n) {
    if (n == 0) return path;
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "a.d/log" gives "a.d/log-2".
    const size_t at = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
    return path.substr(0, at) + "-" + std::to_string(n + 1) + path.substr(at);
}

CreatedFile WriteUniqueFile(const std::string& path, std::span<const uint8_t> bytes) {
    CreatedFile created = CreateFileAtomically(
        bytes, [&path](unsigned n) { return n < kUniqueNameTries ? NumberedName(path, n) : std::string(); });
    // No path and no error means the names ran out.
    if (created.path.empty() && !created.error) created.error = "every name from " + path + " on is taken";
    return created;
}

}  // namespace kit
