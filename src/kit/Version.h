#pragma once
// What --version prints: the program's version, the day it was built and
// the source revision it was built from (git describe at configure time;
// "unknown" for a build outside a git checkout, such as a source tarball).
#include <string>
#include <string_view>

namespace kit {

// "rombexzoz-cli 4.3.0 (built 2026-12-13, revision 1ef2a7c-dirty)".
std::string VersionText(std::string_view program);

}  // namespace kit
