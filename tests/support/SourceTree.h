#pragma once
// The project's source tree, found from the test executable, which lies in
// <tree>/<build folder>/bin. Empty when the build folder is elsewhere.
#include <filesystem>
#include <system_error>

namespace testing_support {

inline std::filesystem::path SourceTree() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const fs::path tree = exe.parent_path().parent_path().parent_path();
    return fs::is_directory(tree / "src" / "kit") ? tree : fs::path();
}

}  // namespace testing_support
