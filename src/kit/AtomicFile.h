#pragma once
// Saving a file so that an interrupted or failed save never leaves a
// half-written file in place of the old one: the bytes go to a temporary
// file in the same folder, are flushed to the disk, and the temporary file
// is then renamed over the target in one step.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit {

// Returns nothing on success, else a message naming the cause (the file
// name is left to the caller). On failure the target is untouched and the
// temporary file is removed. A new file gets the usual permissions
// (0666 less the umask); an existing one keeps its own. A symbolic link is
// followed: the file it points to is replaced and the link stays.
std::optional<std::string> WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

inline std::optional<std::string> WriteFileAtomically(const std::string& path, std::string_view text) {
    return WriteFileAtomically(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace kit
