#pragma once
// Files that must never replace one another (a run's log, a production
// log): each gets a name of its own, from its wanted name.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kit/AtomicFile.h"

namespace kit {

// How many names WriteUniqueFile tries before it gives up.
inline constexpr unsigned kUniqueNameTries = 10000;

// The n-th name for a wanted path (n from 0): the path itself, then the
// path with "-2", "-3", ... before its extension ("ZOZ_x.log",
// "ZOZ_x-2.log").
std::string NumberedName(const std::string& path, unsigned n);

// Writes the bytes into a new file under the first free name of
// NumberedName, complete or not at all; never replaces or truncates a
// file. The name taken, or the error (every name taken counts as one).
CreatedFile WriteUniqueFile(const std::string& path, std::span<const uint8_t> bytes);

inline CreatedFile WriteUniqueFile(const std::string& path, std::string_view text) {
    return WriteUniqueFile(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace kit
