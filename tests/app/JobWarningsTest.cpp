// The warning line's model: the most important present warning is shown,
// and listeners hear only changes of what is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/JobWarnings.h"

namespace {

using app::JobWarnings;
using app::WarningSource;

TEST(JobWarningsTest, ShowsTheMostImportantPresentWarningAndReportsOnlyChanges) {
    JobWarnings warnings;
    std::vector<std::string> heard;
    warnings.Listen([&](const std::string& shown) { heard.push_back(shown); });
    EXPECT_EQ(warnings.Shown(), "");

    warnings.Set(WarningSource::SerialNumbers, "serials");
    warnings.Set(WarningSource::ImageFromChip, "from chip 2");
    warnings.Set(WarningSource::SerialNumbers, "serials again");  // hidden behind ImageFromChip: not heard
    warnings.Set(WarningSource::ImageFromChip, "from chip 2");    // the same text: not heard
    warnings.Set(WarningSource::ImageOutsideChip, "outside");
    EXPECT_EQ(warnings.Shown(), "outside");
    EXPECT_EQ(warnings.Text(WarningSource::SerialNumbers), "serials again");

    warnings.Clear(WarningSource::ImageFromChip);  // not shown: not heard
    warnings.Clear(WarningSource::ImageOutsideChip);
    warnings.Set(WarningSource::SerialNumbers, "");  // an empty text clears
    EXPECT_EQ(warnings.Shown(), "");
    EXPECT_EQ(heard, (std::vector<std::string>{"serials", "from chip 2", "outside", "serials again", ""}));
}

}  // namespace
