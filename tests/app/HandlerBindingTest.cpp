// Which command controls of the window run a handler. The list of those
// still without one may only shrink: binding a listed control, or adding a
// control without a handler, fails here until the list is brought up to
// date (and docs/ARCHITECTURE.md with it).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "FormWithPorts.h"
#include "support/SourceTree.h"

namespace {

// Controls whose handlers are still to come.
const std::set<std::string> kNotYetBound = {};

// Controls that do nothing by design.
const std::set<std::string> kNeverBound = {"ShowOptionByte1"};

bool HasHandler(kit::Control* control) {
    if (auto* button = dynamic_cast<kit::Button*>(control)) return !button->clicked.empty();
    if (auto* item = dynamic_cast<kit::MenuItem*>(control)) return !item->clicked.empty();
    ADD_FAILURE() << control->name() << " is neither a button nor a menu item";
    return false;
}

TEST(HandlerBindings, UnboundCommandControlsAreExactlyTheListed) {
    testing_support::FormWithPorts f;
    std::set<std::string> unbound, bound;
    for (kit::Control* control : f.form->Controls.CommandControls())
        (HasHandler(control) ? bound : unbound).insert(control->name());

    std::set<std::string> expected = kNotYetBound;
    expected.insert(kNeverBound.begin(), kNeverBound.end());
    for (const std::string& name : unbound)
        EXPECT_TRUE(expected.count(name)) << name << " has no handler and is not listed";
    for (const std::string& name : expected)
        EXPECT_FALSE(bound.count(name)) << name << " has a handler now: take it off the list";
    for (const std::string& name : expected)
        EXPECT_TRUE(bound.count(name) || unbound.count(name)) << name << " is no control of the window";
}

// The architecture notes name every command control in their table.
TEST(HandlerBindings, EveryCommandControlIsInTheArchitectureNotes) {
    const std::filesystem::path tree = testing_support::SourceTree();
    if (tree.empty()) GTEST_SKIP() << "source tree not beside the build folder";
    std::ifstream in(tree / "docs" / "ARCHITECTURE.md");
    ASSERT_TRUE(in) << "docs/ARCHITECTURE.md";
    std::stringstream notes;
    notes << in.rdbuf();
    testing_support::FormWithPorts f;
    for (kit::Control* control : f.form->Controls.CommandControls())
        EXPECT_NE(notes.str().find("`" + control->name() + "`"), std::string::npos) << control->name();
}

TEST(HandlerBindings, BoundControlsRunTheirHandlers) {
    testing_support::FormWithPorts f;
    auto& m = *f.form;
    m.Controls.Menus.About1.click();
    EXPECT_EQ(f.ui.texts("about").size(), 1u);
    m.Controls.Menus.AutoProgram1.click();
    m.Controls.Buttons.AutoSpdBtn.click();
    EXPECT_EQ(f.ui.texts("information"), (std::vector<std::string>(2, "请选择并确认芯片型号！")));
}

}  // namespace
