// The information log bounded in memory: older lines wait in a spill file
// and come back, in order, whenever the whole log is written out.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/Controls.h"
#include "kit/LogSpill.h"
#include "support/TempDir.h"

namespace {

std::vector<std::string> AllLines(const kit::Memo& memo) {
    std::vector<std::string> all;
    memo.forEachLine([&all](const std::string& line) { all.push_back(line); });
    return all;
}

// With a limit of 8 the memo never holds more than 10 lines here, yet lineCount counts all 1000,
// firstLine numbers the oldest line still held, and forEachLine must hand back every line in
// order.
TEST(MemoSpill, HoldsTheNewestLinesAndGivesBackEveryLineInOrder) {
    testing_support::TempDir dir;
    const std::string path = (dir.path() / "spill.tmp").string();
    kit::Memo memo("InfoMemo");
    memo.setSpill(8, std::make_shared<kit::LogSpill>(path));
    std::vector<std::string> expected;
    for (int i = 0; i < 1000; ++i) {
        expected.push_back("line " + std::to_string(i));
        memo.append(expected.back());
        ASSERT_LE(memo.lines().size(), 10u);
    }
    EXPECT_EQ(memo.lineCount(), 1000u);
    EXPECT_EQ(memo.firstLine() + memo.lines().size(), 1000u);
    EXPECT_EQ(memo.lines().back(), "line 999");
    EXPECT_EQ(memo.lines().front(), "line " + std::to_string(memo.firstLine()));
    EXPECT_EQ(AllLines(memo), expected);

    // After clearing, numbering starts again, so the next line is the only one handed back.
    memo.clear();  // the operator's clear forgets the spilled lines too
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(memo.lineCount(), 0u);
    memo.append("after");
    EXPECT_EQ(AllLines(memo), (std::vector<std::string>{"after"}));
}

// A spill file that cannot be created leaves the spill Failed, but the memo still drops old lines
// instead of growing past its limit.
TEST(MemoSpill, AnUnwritableSpillStillBoundsMemory) {
    kit::Memo memo("InfoMemo");
    auto spill = std::make_shared<kit::LogSpill>("/nonexistent-folder/spill.tmp");
    memo.setSpill(4, spill);
    for (int i = 0; i < 100; ++i) memo.append("x");
    EXPECT_LE(memo.lines().size(), 5u);
    EXPECT_TRUE(spill->Failed());
}

// With no spill set, keepLines is 0 and the memo keeps all 50000 lines from number 0.
TEST(MemoSpill, WithoutASpillNothingIsDropped) {
    kit::Memo memo("InfoMemo");
    for (int i = 0; i < 50000; ++i) memo.append("x");
    EXPECT_EQ(memo.lines().size(), 50000u);
    EXPECT_EQ(memo.firstLine(), 0u);
    EXPECT_EQ(memo.keepLines(), 0u);
}

}  // namespace
