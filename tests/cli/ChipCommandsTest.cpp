// The chip subcommands through the executable, as a script would run them.
#include <gtest/gtest.h>

#include "RunCli.h"

using cli_test::RunCli;

TEST(CliChips, ListsEveryTypeInCatalogueOrder) {
    const auto run = RunCli({"chips"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.OutLines();
    // Plain output is one line per type, with no header or summary line.
    ASSERT_EQ(lines.size(), 79u);
    EXPECT_EQ(lines.front(), "HC32F00xxx   HC32F002C4PZ    18 KB  RAM code A");
    EXPECT_EQ(lines.back(), "HC32F12xxx   HC32F120F6TA    32 KB  RAM code C");

    const auto json = RunCli({"chips", "--json"});
    ASSERT_EQ(json.status, 0);
    const auto objects = json.OutLines();
    // JSON output is one object per chip plus a final result object, giving 80 lines.
    ASSERT_EQ(objects.size(), 80u);
    EXPECT_EQ(objects.back(), R"({"event":"result","chips":79,"exitStatus":0})");
    // Index 58 is the first HC32L15 type, since the eight series before it hold 11+6+7+6+9+7+6+6 =
    // 58 types.
    EXPECT_EQ(objects[58],
              R"({"event":"chip","series":"HC32L15xxx","name":"HC32L150KATA","flashSizeKB":128,"ramCode":"B"})");
}

TEST(CliChip, PrintsTheDerivedValuesOfATypedName) {
    struct Case {
        std::vector<std::string> args;
        std::string json;
    };
    // The numbers match DeriveSelection: chipFlags 128 is 0x80 for HC32F002, and flashEnd 18431 is
    // 18·1024−1.
    const Case cases[] = {
        {{"chip", "HC32F002C4PZ", "--json"},
         R"({"event":"result","name":"HC32F002C4PZ","series":"HC32F00xxx","chipCode":0,"typeIndex":128,)"
         R"("flashSizeKB":18,"bslBaudIndex":1,"chipVariant":0,"spareWordA":65535,"spareWordB":0,)"
         R"("memClassFlags":0,"chipFlags":128,"ramCode":"A","ramCodeLength":1970,"flashStart":0,"flashEnd":18431,"exitStatus":0})"},
        {{"chip", "HC32F460PCTB", "--json"},
         R"({"event":"result","name":"HC32F460PCTB","series":"HC32F46xxx","chipCode":48,"typeIndex":3,)"
         R"("flashSizeKB":256,"bslBaudIndex":2,"chipVariant":0,"spareWordA":65535,"spareWordB":65535,)"
         R"("memClassFlags":16,"chipFlags":0,"ramCode":"C","ramCodeLength":2034,"flashStart":0,"flashEnd":262143,"exitStatus":0})"},
        // Typed under another series: that series' code, its first type's index.
        {{"chip", "HC32L136K8TA", "--series", "4", "--json"},
         R"({"event":"result","name":"HC32L136K8TA","series":"HC32F46xxx","chipCode":48,"typeIndex":0,)"
         R"("flashSizeKB":64,"bslBaudIndex":2,"chipVariant":0,"spareWordA":65535,"spareWordB":65535,)"
         R"("memClassFlags":16,"chipFlags":0,"ramCode":"C","ramCodeLength":2034,"flashStart":0,"flashEnd":65535,"exitStatus":0})"},
        // A name outside the catalogue falls under series 0.
        {{"chip", "HC32L15", "--json"},
         R"({"event":"result","name":"HC32L15","series":"HC32F00xxx","chipCode":0,"typeIndex":0,)"
         R"("flashSizeKB":1024,"bslBaudIndex":2,"chipVariant":0,"spareWordA":65535,"spareWordB":65535,)"
         R"("memClassFlags":160,"chipFlags":0,"ramCode":"B","ramCodeLength":3138,"flashStart":0,"flashEnd":1048575,"exitStatus":0})"},
    };
    for (const auto& c : cases) {
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        // The whole of stdout is compared, including the single trailing newline.
        EXPECT_EQ(run.out, c.json + "\n") << c.args[1];
    }
}

TEST(CliUsage, BadInputExitsTwoWithAMessage) {
    // The cases are: no command, an unknown command or option, a missing name, series 12 (out of
    // range), a non-numeric series, and --series with no value.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"no-such-command"},
        {"chips", "--bogus"},
        {"chip"},
        {"chip", "HC32F030K8TA", "--series", "12"},
        {"chip", "HC32F030K8TA", "--series", "x"},
        {"chip", "HC32F030K8TA", "--series"},
    };
    for (const auto& args : cases) {
        const auto run = RunCli(args);
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
        // An rfind from position 0 that returns 0 means stderr starts with the program's prefix.
        EXPECT_EQ(run.err.rfind("rombexzoz-cli: ", 0), 0u) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
    const auto help = RunCli({"chip", "--help"});
    // --help is not a usage error: it exits 0 and prints the usage to stdout.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("rombexzoz-cli chip NAME"), std::string::npos);
}
