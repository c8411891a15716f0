#pragma once
// Folder names kept as text with a trailing separator, so that a file's name
// is the folder's text and its own ("Log/" + name). The separator is added
// by a path join, the system's own, and only where there is none yet.
#include <filesystem>
#include <string>

namespace kit {

// The folder's name ending in one separator; an empty name (the current
// folder) stays empty, so that the names made from it stay relative.
inline std::string WithTrailingSeparator(const std::string& folder) {
    if (folder.empty()) return folder;
    const std::filesystem::path path(folder);
    return path.has_filename() ? (path / "").string() : folder;
}

}  // namespace kit
