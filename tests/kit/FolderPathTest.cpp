// A folder's text as the prefix of its files' names: one trailing separator,
// added by a path join, never doubled, and none on an empty (current) folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit/FolderPath.h"

namespace {

TEST(FolderPath, OneTrailingSeparatorWhereNoneWas) {
    const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
    const struct {
        std::string folder, expected;
    } cases[] = {
        {"", ""},
        {"/opt/rombexzoz", "/opt/rombexzoz" + sep},
        {"/opt/rombexzoz/", "/opt/rombexzoz/"},
        {"/", "/"},
        {"relative", "relative" + sep},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::WithTrailingSeparator(c.folder), c.expected) << '"' << c.folder << '"';
}

}  // namespace
