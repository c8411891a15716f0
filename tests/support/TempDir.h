#pragma once
// A fresh folder under the system's temporary folder, removed afterwards.
#include <filesystem>
#include <string>

namespace testing_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // With a trailing separator, as program folders are held.
    std::string folder() const { return path_.string() + "/"; }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
