// The layers hold: a source file includes only its own folder and the
// folders its library links (cmake/Layers.cmake), only the view includes Qt,
// and the view asks the system through kit/System.h so that it builds on
// Windows too. Reads the source tree beside the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "LayerGraph.h"
#include "support/SourceTree.h"

namespace {

namespace fs = std::filesystem;

// What each folder of src/ links and may include besides itself: the list
// in cmake/Layers.cmake, from which the libraries are built too.
const auto& kMayInclude = layers::kUses;

TEST(Layering, EachFolderIncludesOnlyTheLayersItLinks) {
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
                EXPECT_TRUE(target == folder || rules->second.count(target))
                    << where << " includes " << target << "/, which src/" << folder
                    << " does not link (cmake/Layers.cmake)";
            }
            if (folder != "gui") {
                EXPECT_FALSE(std::regex_search(line, qtInclude)) << where << " includes Qt";
            }
        }
    }
}

// The "May include" column of the folder table in docs/ARCHITECTURE.md
// names the same layers as the build.
TEST(Layering, TheArchitectureTableNamesTheSameGraph) {
    const fs::path tree = testing_support::SourceTree();
    if (tree.empty()) GTEST_SKIP() << "source tree not beside the build folder";
    std::ifstream in(tree / "docs" / "ARCHITECTURE.md");
    ASSERT_TRUE(in) << "docs/ARCHITECTURE.md";
    const std::regex row(R"(^\| `src/([a-z]+)` \|.*\|([^|]*)\|\s*$)");
    const std::regex named("`([a-z]+)`");
    std::set<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, row)) continue;
        const std::string folder = match[1];
        const std::string cell = match[2];
        std::set<std::string> listed;
        for (auto it = std::sregex_iterator(cell.begin(), cell.end(), named); it != std::sregex_iterator(); ++it) {
            if (kMayInclude.count((*it)[1])) listed.insert((*it)[1]);
        }
        const auto rules = kMayInclude.find(folder);
        ASSERT_NE(rules, kMayInclude.end()) << "docs/ARCHITECTURE.md names src/" << folder;
        EXPECT_EQ(listed, rules->second) << "the May include column of src/" << folder;
        rows.insert(folder);
    }
    for (const auto& [folder, uses] : kMayInclude) EXPECT_TRUE(rows.count(folder)) << "no row for src/" << folder;
}

// The domain folders and the engine know no window: the control models and
// everything modal (kit/Controls.h, kit/Ui.h) are for the forms in app/ and
// above; the engine tells protocol::EngineEvents, the window puts that into
// its controls.
TEST(Layering, DomainFoldersUseNoControls) {
    const fs::path tree = testing_support::SourceTree();
    if (tree.empty()) GTEST_SKIP() << "source tree not beside the build folder";
    const std::regex controlsInclude(R"(^\s*#\s*include\s*"kit/(Controls|Ui)\.h")");
    for (const char* folder : {"records", "serial", "firmware", "readback", "chips", "image", "protocol"}) {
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

}  // namespace
