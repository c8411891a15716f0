/*
 * Builds the --version line from the program's name and the build's recorded facts.
 */
#include "kit/Version.h"

#include "kit/BuildInfo.h"

namespace kit {

std::string VersionText(std::string_view program) {
    return std::string(program) + " " + kBuildVersion + " (built " + kBuildDate + ", revision " + kBuildRevision + ")";
}

}  // namespace kit
