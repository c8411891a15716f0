// The layers hold: no source file includes a folder above its own, only the
// view includes Qt, and the view asks the system through kit/System.h so
// that it builds on Windows too. Reads the source tree beside the build
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/SourceTree.h"

namespace {

namespace fs = std::filesystem;

// What each folder of src/ may include besides itself.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"kit", {}},
    {"records", {"kit"}},
    {"serial", {"kit"}},
    {"firmware", {"records", "serial", "kit"}},
    {"readback", {"records", "serial", "kit"}},
    {"chips", {"firmware", "readback", "records", "serial", "kit"}},
    {"image", {"chips", "firmware", "readback", "records", "serial", "kit"}},
    {"protocol", {"image", "chips", "firmware", "readback", "records", "serial", "kit"}},
    {"app", {"protocol", "image", "chips", "firmware", "readback", "records", "serial", "kit"}},
    {"sim", {"protocol", "image", "chips", "firmware", "readback", "records", "serial", "kit"}},
    {"demo", {"sim", "app", "protocol", "image", "chips", "firmware", "readback", "records", "serial", "kit"}},
    {"cli", {"demo", "sim", "app", "protocol", "image", "chips", "firmware", "readback", "records", "serial", "kit"}},
    {"gui", {"demo", "sim", "app", "protocol", "image", "chips", "firmware", "readback", "records", "serial", "kit"}},
};

TEST(Layering, NoFolderIncludesAFolderAboveIt) {
    const fs::path tree = testing_support::SourceTree();
    if (tree.empty()) GTEST_SKIP() << "source tree not beside the build folder";
    const fs::path src = tree / "src";
    const std::regex ownInclude(R"(^\s*#\s*include\s*"([a-z]+)/)");
    const std::regex qtInclude(R"(^\s*#\s*include\s*<Q)");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".h" && path.extension() != ".cpp") continue;
        const std::string folder = fs::relative(path, src).begin()->string();
        const auto rules = kMayInclude.find(folder);
        ASSERT_NE(rules, kMayInclude.end()) << "no layer given for src/" << folder;
        std::ifstream in(path);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::smatch match;
            const std::string where = fs::relative(path, src).string() + ":" + std::to_string(number);
            if (std::regex_search(line, match, ownInclude)) {
                const std::string target = match[1];
                EXPECT_TRUE(target == folder || rules->second.count(target)) << where << " includes " << target << "/";
            }
            if (folder != "gui") { EXPECT_FALSE(std::regex_search(line, qtInclude)) << where << " includes Qt"; }
        }
    }
}

// The domain folders know no window: the control models and everything
// modal (kit/Controls.h, kit/Ui.h) are for the forms in app/ and above.
TEST(Layering, DomainFoldersUseNoControls) {
    const fs::path tree = testing_support::SourceTree();
    if (tree.empty()) GTEST_SKIP() << "source tree not beside the build folder";
    const std::regex controlsInclude(R"(^\s*#\s*include\s*"kit/(Controls|Ui)\.h")");
    for (const char* folder : {"records", "serial", "firmware", "readback", "chips", "image"}) {
        for (const auto& entry : fs::recursive_directory_iterator(tree / "src" / folder)) {
            std::ifstream in(entry.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                EXPECT_FALSE(std::regex_search(line, controlsInclude))
                    << folder << "/" << entry.path().filename().string() << ":" << number << ": " << line;
            }
        }
    }
}

// POSIX system headers: a Windows build of the view would stop at them or at
// the calls they are included for.
TEST(Layering, TheViewIncludesNoPosixOnlyHeader) {
    const fs::path tree = testing_support::SourceTree();
    if (tree.empty()) GTEST_SKIP() << "source tree not beside the build folder";
    const std::regex posixInclude(
        R"(^\s*#\s*include\s*<(unistd|termios|fcntl|poll|dirent|dlfcn|pwd|grp|pthread|pty|syslog)\.h>|)"
        R"(^\s*#\s*include\s*<(sys|arpa|netinet)/)");
    for (const auto& entry : fs::recursive_directory_iterator(tree / "src" / "gui")) {
        std::ifstream in(entry.path());
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            EXPECT_FALSE(std::regex_search(line, posixInclude))
                << entry.path().filename().string() << ":" << number << ": " << line;
        }
    }
}

// The engine knows no control: it tells protocol::EngineEvents, and the
// window puts that into its controls.
TEST(Layering, TheEngineIncludesNoControlAndNoUi) {
    const fs::path tree = testing_support::SourceTree();
    if (tree.empty()) GTEST_SKIP() << "source tree not beside the build folder";
    const std::regex viewInclude(R"(^\s*#\s*include\s*"kit/(Controls|Ui)\.h")");
    for (const auto& entry : fs::recursive_directory_iterator(tree / "src" / "protocol")) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            EXPECT_FALSE(std::regex_search(line, viewInclude)) << entry.path().filename() << ": " << line;
    }
}

}  // namespace
