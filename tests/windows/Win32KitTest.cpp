// The Windows forms of kit's system calls.
#include <gtest/gtest.h>
#include <io.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <sstream>

#include "app/ProgramFolder.h"
#include "kit/AtomicFile.h"
#include "kit/System.h"
#include "support/TempDir.h"

namespace {

// Reads the whole file in binary mode, so CR LF and 0x1A compare byte for byte.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Win32Kit, SavingReplacesTheOldFileAndLeavesNoTemporaryFile) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "a.hex";
    // WriteFileAtomically returns an empty optional on success and an error text otherwise.
    ASSERT_FALSE(kit::WriteFileAtomically(path.string(), std::string_view("old\n")));
    ASSERT_FALSE(kit::WriteFileAtomically(path.string(), std::string_view("new\r\n\x1A")));
    EXPECT_EQ(Contents(path), std::string("new\r\n\x1A"));  // bytes as given: no text translation
    // A single directory entry shows that any temporary file used for the replacement was removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Win32Kit, AFolderIsNotReplaced) {
    testing_support::TempDir dir;
    // The target is the temporary folder itself. The call must report an error and leave the
    // folder standing.
    const auto error = kit::WriteFileAtomically(dir.path().string(), std::string_view("x"));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "cannot save: not a regular file");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
}

TEST(Win32Kit, ReadingKeepsTheBytes) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "b.bin";
    // The literal is split because "\x1Ab" would be read as one hex escape. The explicit length 5
    // keeps the exact bytes.
    std::ofstream(path, std::ios::binary) << std::string(
        "a\r\n\x1A"
        "b",
        5);
    // OpenForReading returns a C runtime descriptor, negative on failure. Reading it with _read
    // shows whether CR LF or 0x1A were translated, as text mode would do.
    const int fd = kit::OpenForReading(path.string());
    ASSERT_GE(fd, 0);
    char buffer[16];
    EXPECT_EQ(_read(fd, buffer, sizeof buffer), 5);
    _close(fd);
    EXPECT_EQ(std::string(buffer, 5), std::string("a\r\n\x1A"
                                                  "b",
                                                  5));
    EXPECT_LT(kit::OpenForReading((dir.path() / "missing").string()), 0);
}

TEST(Win32Kit, ProgramFolderAndSystemText) {
    const std::string folder = kit::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    // The folder ends in a backslash, and the test executable lies in it.
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(std::filesystem::exists(folder + "test_windows.exe"));
    // Only the Chinese characters change in the conversion; the ASCII " ok" passes through
    // unchanged.
    EXPECT_EQ(kit::ToSystemText("中文 ok"), "\xD6\xD0\xCE\xC4 ok");  // GBK
    EXPECT_FALSE(kit::LocalLongTimeText().empty());
    EXPECT_FALSE(kit::LocalShortDateText().empty());
}

TEST(Win32Kit, AnUnwritableProgramFolderFallsBackToLocalAppData) {
    testing_support::TempDir dir;
    const std::string local = (dir.path() / "Local").string();
    // Builds a lookup that answers only LOCALAPPDATA and returns null for any other name.
    const auto env = [](const char* value) {
        return
            [=](const char* name) -> const char* { return std::strcmp(name, "LOCALAPPDATA") == 0 ? value : nullptr; };
    };
    // A copy unpacked into a writable folder keeps everything beside it.
    EXPECT_TRUE(app::ChooseProgramFolder(dir.folder(), env(local.c_str())).BesideExecutable());
    // One the user cannot write to (a folder that is not there stands in
    // for Program Files, which Wine does not protect).
    const std::string absent = (dir.path() / "Program Files" / "Rombex").string();
    // The data folder becomes rombexzoz under LOCALAPPDATA and is created. The executable folder
    // keeps the given path plus a trailing backslash.
    const app::ProgramPlace place = app::ChooseProgramFolder(absent, env(local.c_str()));
    EXPECT_EQ(place.Folder, local + "\\rombexzoz\\");
    EXPECT_EQ(place.ExecutableFolder, absent + "\\");
    EXPECT_TRUE(std::filesystem::is_directory(place.Folder));
    // Only an absolute LOCALAPPDATA counts; without one it stays beside.
    for (const char* value : {static_cast<const char*>(nullptr), "", "AppData\\Local", "/home/op"})
        EXPECT_EQ(app::ChooseProgramFolder(absent, env(value)).Folder, absent + "\\") << (value ? value : "unset");
}

}  // namespace
