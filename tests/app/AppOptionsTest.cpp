/*
 * Tests ParseAppOptions: its defaults, both the "--name value" and "--name=value" forms, the
 * default port pattern passed as the second argument, the conflict between --demo and --ports, and
 * rejected input. Each case checks ok(), error or fields of options.
 */
#include <gtest/gtest.h>

#include "app/AppOptions.h"

namespace {

using app::ParseAppOptions;

TEST(AppOptions, DefaultsWithoutArguments) {
    const auto r = ParseAppOptions({});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.options.portPattern, "");
    EXPECT_EQ(r.options.screenshotFile, "");
    EXPECT_EQ(r.options.screenshotDelayMs, 500);
    EXPECT_FALSE(r.options.demo);
    EXPECT_FALSE(r.options.help);
}

TEST(AppOptions, AcceptedForms) {
    // Both option forms are mixed in one call, and a delay of 0 shows that the lower bound is
    // inclusive.
    const auto r = ParseAppOptions({"--ports", "/tmp/sim/tty*", "--screenshot=shot.png", "--screenshot-delay", "0"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.portPattern, "/tmp/sim/tty*");
    EXPECT_EQ(r.options.screenshotFile, "shot.png");
    EXPECT_EQ(r.options.screenshotDelayMs, 0);
    EXPECT_TRUE(ParseAppOptions({"--demo", "--screenshot", "s.png"}).options.demo);
    const auto production = ParseAppOptions({"--demo", "--production", "--screenshot", "p.png"});
    ASSERT_TRUE(production.ok()) << production.error;
    EXPECT_TRUE(production.options.production);
    EXPECT_FALSE(ParseAppOptions({}).options.production);
    EXPECT_TRUE(ParseAppOptions({"--help"}).options.help);
    EXPECT_EQ(ParseAppOptions({"--screenshot-delay=1500"}).options.screenshotDelayMs, 1500);
}

TEST(AppOptions, PortsOptionOverridesTheVariable) {
    // The second argument is used only when --ports is absent.
    EXPECT_EQ(ParseAppOptions({}, "/dev/pts/*").options.portPattern, "/dev/pts/*");
    EXPECT_EQ(ParseAppOptions({"--ports", "/dev/ttyS*"}, "/dev/pts/*").options.portPattern, "/dev/ttyS*");
}

TEST(AppOptions, DemoScansOnlyItsOwnUnits) {
    const auto r = ParseAppOptions({"--demo"}, "/dev/pts/*");
    ASSERT_TRUE(r.ok()) << r.error;
    // --demo drops the default pattern, so the simulated units are the only ports.
    EXPECT_EQ(r.options.portPattern, "");
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--demo", "--ports", "/dev/ttyS*"}, {"--ports=/dev/ttyS*", "--demo"}})
        EXPECT_EQ(ParseAppOptions(args).error, "options --demo and --ports exclude each other");
}

TEST(AppOptions, BadArgumentsAreRejected) {
    // Covers a missing value, an empty value, a delay that is not a number, a negative delay or
    // one out of range, a bare positional argument, and values given to flag options.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"picture.png"},
        {"--ports"},
        {"--ports="},
        {"--screenshot"},
        {"--screenshot", ""},
        {"--screenshot-delay", "soon"},
        {"--screenshot-delay", "-5"},
        {"--screenshot-delay", "99999999999"},
        {"--demo=yes"},
        {"--production=yes"},
    };
    for (const auto& args : bad) {
        const auto r = ParseAppOptions(args);
        // The first argument is streamed so that a failure names its case.
        EXPECT_FALSE(r.ok()) << (args.empty() ? "" : args[0]);
    }
    EXPECT_EQ(ParseAppOptions({"--bogus"}).error, "unknown option '--bogus'");
}

}  // namespace
