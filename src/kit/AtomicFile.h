#pragma once
// Saving a file so that an interrupted or failed save never leaves a
// half-written file in place of the old one: the bytes go to a temporary
// file in the same folder, are flushed to the disk, and the temporary file
// is then renamed over the target in one step.
#include <cstdint>
#include <functional>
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
    return WriteFileAtomically(path,
                               std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The n-th name a new file may take (n from 0, all in one folder); empty
// when there is none left to try.
using NameChoice = std::function<std::string(unsigned n)>;

struct CreatedFile {
    std::string path;                  // the name the file took; empty when every name was taken
    std::optional<std::string> error;  // why nothing was created
};

// Creates a new file holding the bytes, complete or not at all, and never
// in place of an existing one: the bytes go to a temporary file beside the
// first name and are flushed, and that file is then linked in under the
// first name that no file has (link, or rename without replacing; on
// Windows a move that refuses an existing name). Another process creating
// the same name at the same moment either wins or sees this file whole.
CreatedFile CreateFileAtomically(std::span<const uint8_t> bytes, const NameChoice& names);

}  // namespace kit
