#pragma once
// The chip selection dialog: a series list, the types of the selected series
// and an edit showing the chosen type, which the operator may also type
// into. OK commits the edit's text with the series code and list position of
// whatever the lists have selected (chips::CommitChip).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/ListBox.h"
#include "chips/ChipSettings.h"
#include "kit/Controls.h"
#include "kit/Ui.h"

namespace app {

class THC32xChipSelFm : public kit::DialogModel {
public:
    static constexpr const char* kCaption = "HC32xxx Chip Selection Dialog";

    THC32xChipSelFm();
    std::string dialogName() const override { return "THC32xChipSelFm"; }

    // ---- handlers ----
    void FormShow();
    void ListBoxSeriesClick();
    void ListBoxChipsClick();
    void BitBtnOKClick();  // also the double click of ListBoxChips
    void BitBtnCancelClick();

    // ---- controls ----
    kit::Label LabelSeries{"LabelSeries"}, LabelChips{"LabelChips"}, LabelSelected{"LabelSelected"};
    ListBox ListBoxSeries{"ListBoxSeries"};
    ListBox ListBoxChips{"ListBoxChips"};
    kit::Edit EditSelChip{"EditSelChip"};
    kit::Button BitBtnOK{"BitBtnOK"}, BitBtnCancel{"BitBtnCancel"};

    // Set by OK (Ok) or Cancel; the view closes the dialog when it is not None.
    kit::ModalResult ModalResult = kit::ModalResult::None;
    // Receives every commit; the window stores it in its state.
    std::function<void(const chips::ChipCommit&)> onCommit;
    // The last commit made through this dialog.
    std::optional<chips::ChipCommit> LastCommit;
};

// Drives the dialog as an operator who typed name into EditSelChip would:
// show it, click the series of that index (its first type, or name's item
// when the list holds name), type name, press OK. False, and nothing
// committed, when seriesIndex is not a series.
bool CommitTypedName(THC32xChipSelFm& dialog, std::string_view name, size_t seriesIndex);

}  // namespace app
