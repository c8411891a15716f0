// The chip selection form: its lists, the edit, OK and Cancel, and that its
// OK commits what chips::CommitTypedChoice commits for a typed name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ChipSelectionForm.h"
#include "chips/Catalogue.h"
#include "chips/ChipSelection.h"

namespace {

using app::THC32xChipSelFm;

// Copies a catalogue series' types into strings, so they compare directly with a list box's items.
std::vector<std::string> TypesOf(size_t series) {
    const auto types = chips::Catalogue()[series].types;
    return {types.begin(), types.end()};
}

TEST(ChipSelectionDialog, TypedNameCommitsWhatTheChipRulesCommit) {
    struct Case {
        const char* name;
        size_t series;
    };
    // Listed names in each series, and typed names the series does not list.
    const Case cases[] = {
        {"HC32F002C4PZ", 0}, {"HC32F002D4UZ", 0}, {"HC32F005C6PB", 0},  {"HC32F030E8PA", 1},  {"HC32F170LATA", 2},
        {"HC32F196PCTA", 3}, {"HC32F460JETA", 4}, {"HC32L073JATA", 5},  {"HC32L110C4UA", 6},  {"HC32L136E8PA", 7},
        {"HC32L150KATA", 8}, {"HC32L170FAUA", 9}, {"HC32L196KCTA", 10}, {"HC32F120H6TA", 11}, {"HC32L136K8TA", 4},
        {"HC32F002C4PZ", 6}, {"HC32", 0},         {"hc32l110c4ua", 2},
    };
    // Each name is committed through the dialog. Every field of the commit must equal what
    // chips::CommitTypedChoice gives for the same name and series, including names the series does
    // not list, a bare "HC32" and a name in lower case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in series " + std::to_string(c.series));
        THC32xChipSelFm dialog;
        ASSERT_TRUE(app::CommitTypedName(dialog, c.name, c.series));
        ASSERT_TRUE(dialog.LastCommit.has_value());
        const auto expected = chips::CommitTypedChoice(c.name, c.series);
        ASSERT_TRUE(expected.has_value());
        const chips::ChipCommit& k = *dialog.LastCommit;
        EXPECT_EQ(k.ChipName, expected->ChipName);
        EXPECT_EQ(k.ChipCode, expected->ChipCode);
        EXPECT_EQ(k.TypeIndex, expected->TypeIndex);
        EXPECT_EQ(k.DeviceTag, expected->DeviceTag);
        EXPECT_EQ(k.FlashSizeKB, expected->FlashSizeKB);
        EXPECT_EQ(k.ChipFlags, expected->ChipFlags);
        EXPECT_EQ(k.BlankFlags, expected->BlankFlags);
        EXPECT_EQ(k.ProtectByte, expected->ProtectByte);
        EXPECT_EQ(k.DataSize, expected->DataSize);
        EXPECT_EQ(k.OtpPresent, expected->OtpPresent);
        EXPECT_EQ(k.SkipErase, expected->SkipErase);
        EXPECT_EQ(k.ChipVariant, expected->ChipVariant);
        EXPECT_EQ(k.BslBaudIndex, expected->BslBaudIndex);
        EXPECT_EQ(k.ChipSelected, expected->ChipSelected);
    }
}

TEST(ChipSelectionDialog, OpensOnTheFirstSeriesAndItsFirstType) {
    THC32xChipSelFm dialog;
    EXPECT_STREQ(THC32xChipSelFm::kCaption, "HC32xxx Chip Selection Dialog");
    EXPECT_EQ(dialog.dialogName(), "THC32xChipSelFm");
    EXPECT_EQ(dialog.LabelSeries.caption(), "Chip Series Select:   ");
    EXPECT_EQ(dialog.LabelChips.caption(), "Chip Type Select:   ");
    EXPECT_EQ(dialog.LabelSelected.caption(), "Chip Selected: ");
    // Two showings: after series 9, type 4 and OK, the next FormShow must start again at series 0
    // and its first type.
    for (int round = 0; round < 2; ++round) {
        dialog.FormShow();
        // Twelve series, the last of which is HC32F12xxx.
        ASSERT_EQ(dialog.ListBoxSeries.items().size(), 12u);
        EXPECT_EQ(dialog.ListBoxSeries.items()[11], "HC32F12xxx");
        EXPECT_EQ(dialog.ListBoxSeries.itemIndex(), 0);
        EXPECT_EQ(dialog.ListBoxChips.items(), TypesOf(0));
        EXPECT_EQ(dialog.ListBoxChips.itemIndex(), 0);
        EXPECT_EQ(dialog.EditSelChip.text(), "HC32F002C4PZ");
        EXPECT_EQ(dialog.ModalResult, kit::ModalResult::None);
        // Whatever was chosen before, the next showing starts over.
        dialog.ListBoxSeries.click(9);
        dialog.ListBoxChips.click(4);
        dialog.BitBtnOK.click();
    }
}

TEST(ChipSelectionDialog, SeriesClickFillsTheTypesAndTypeClickFillsTheEdit) {
    THC32xChipSelFm dialog;
    dialog.FormShow();
    // A type chosen before the series click is dropped. The series click refills the types,
    // selects the first one and puts its name in the edit.
    dialog.ListBoxChips.click(5);
    dialog.ListBoxSeries.click(4);
    EXPECT_EQ(dialog.ListBoxChips.items(), TypesOf(4));
    EXPECT_EQ(dialog.ListBoxChips.itemIndex(), 0);
    EXPECT_EQ(dialog.EditSelChip.text(), "HC32F460PETB");
    dialog.ListBoxChips.click(3);
    EXPECT_EQ(dialog.EditSelChip.text(), "HC32F460PCTB");
    // Clicking index 99, beyond the items, clears the selection to −1 but leaves the edit's text
    // alone.
    dialog.ListBoxChips.click(99);  // a click beside the items selects nothing
    EXPECT_EQ(dialog.ListBoxChips.itemIndex(), -1);
    EXPECT_EQ(dialog.EditSelChip.text(), "HC32F460PCTB");
}

TEST(ChipSelectionDialog, OkCommitsTheEditTextWithTheListsPosition) {
    THC32xChipSelFm dialog;
    std::vector<chips::ChipCommit> commits;
    dialog.onCommit = [&](const chips::ChipCommit& c) { commits.push_back(c); };
    dialog.FormShow();
    dialog.ListBoxSeries.click(7);
    dialog.ListBoxChips.click(2);
    // The committed name is the edit's text, while code, type index and flash size come from the
    // lists: series 7, type 2 gives code 0x10, type 2 and 64 KB.
    dialog.EditSelChip.setText("HC32L136K8TA-custom");
    dialog.BitBtnOK.click();
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(dialog.ModalResult, kit::ModalResult::Ok);
    EXPECT_EQ(commits[0].ChipName, "HC32L136K8TA-custom");
    EXPECT_EQ(commits[0].ChipCode, 0x10);
    EXPECT_EQ(commits[0].TypeIndex, 2);
    EXPECT_EQ(commits[0].FlashSizeKB, 64);

    // A double click on a type commits it as OK does.
    dialog.FormShow();
    dialog.ListBoxSeries.click(10);
    dialog.ListBoxChips.doubleClick(4);
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[1].ChipName, "HC32L196MCTA");
    EXPECT_EQ(commits[1].TypeIndex, 4);
    EXPECT_EQ(commits[1].ChipCode, 0x42);
}

TEST(ChipSelectionDialog, CancelCommitsNothing) {
    THC32xChipSelFm dialog;
    int commits = 0;
    dialog.onCommit = [&](const chips::ChipCommit&) { ++commits; };
    dialog.FormShow();
    dialog.ListBoxSeries.click(3);
    dialog.BitBtnCancel.click();
    EXPECT_EQ(dialog.ModalResult, kit::ModalResult::Cancel);
    EXPECT_EQ(commits, 0);
    EXPECT_FALSE(dialog.LastCommit);
    // Series index 12 lies past the twelve series (0 to 11), so the commit is refused and onCommit
    // is not called.
    EXPECT_FALSE(app::CommitTypedName(dialog, "HC32F002C4PZ", 12));
    EXPECT_EQ(commits, 0);
}

TEST(ChipSelectionDialog, TypedNameHighlightsItsItemWhenTheSeriesListsIt) {
    THC32xChipSelFm dialog;
    // Series 7 lists this name at index 4, so the list highlights it and the commit takes type 4.
    ASSERT_TRUE(app::CommitTypedName(dialog, "HC32L136J8TA", 7));
    EXPECT_EQ(dialog.ListBoxChips.itemIndex(), 4);
    EXPECT_EQ(dialog.LastCommit->TypeIndex, 4);
    // Series 1 does not list the name, so item 0 is selected. The commit keeps the typed name and
    // has code 0x10, as the commit in series 7 above did.
    ASSERT_TRUE(app::CommitTypedName(dialog, "HC32L136J8TA", 1));
    EXPECT_EQ(dialog.ListBoxChips.itemIndex(), 0);
    EXPECT_EQ(dialog.LastCommit->ChipName, "HC32L136J8TA");
    EXPECT_EQ(dialog.LastCommit->ChipCode, 0x10);
}

}  // namespace
