/*
 * Runs the chip selection dialog. FormShow fills the series list from the catalogue and selects
 * the first series. A series click refills the type list and the edit. OK turns the edit's text,
 * the selected series code and the type position into a commit that is stored in LastCommit and
 * handed to onCommit. CommitTypedName replays the same clicks for a name given in code.
 */
#include "app/ChipSelectionForm.h"

#include <algorithm>

#include "chips/Catalogue.h"

namespace app {

using chips::Catalogue;

THC32xChipSelFm::THC32xChipSelFm() {
    LabelSeries.setCaption("Chip Series Select:   ");
    LabelChips.setCaption("Chip Type Select:   ");
    LabelSelected.setCaption("Chip Selected: ");
    BitBtnOK.setCaption("OK");
    BitBtnCancel.setCaption("Cancel");
    handlers_ += ListBoxSeries.clicked.connect([this] { ListBoxSeriesClick(); });
    handlers_ += ListBoxChips.clicked.connect([this] { ListBoxChipsClick(); });
    // A double click on a type commits just as OK does.
    handlers_ += ListBoxChips.doubleClicked.connect([this] { BitBtnOKClick(); });
    handlers_ += BitBtnOK.clicked.connect([this] { BitBtnOKClick(); });
    handlers_ += BitBtnCancel.clicked.connect([this] { BitBtnCancelClick(); });
}

void THC32xChipSelFm::FormShow() {
    // Cleared on each show, so that the result of an earlier run does not close the dialog at
    // once.
    ModalResult = kit::ModalResult::None;
    std::vector<std::string> names;
    for (const auto& series : Catalogue()) names.emplace_back(series.name);
    ListBoxSeries.setItems(std::move(names));
    ListBoxSeries.setItemIndex(0);
    // Called directly so that the type list and the edit are filled for the first series.
    ListBoxSeriesClick();
}

void THC32xChipSelFm::ListBoxSeriesClick() {
    const int index = ListBoxSeries.itemIndex();
    if (index < 0) return;
    // FormShow filled the list in catalogue order, so the row index is also the catalogue index.
    const auto& series = Catalogue()[static_cast<size_t>(index)];
    ListBoxChips.setItems({series.types.begin(), series.types.end()});
    ListBoxChips.setItemIndex(0);
    EditSelChip.setText(ListBoxChips.selectedText());
}

void THC32xChipSelFm::ListBoxChipsClick() {
    if (ListBoxChips.itemIndex() >= 0) EditSelChip.setText(ListBoxChips.selectedText());
}

void THC32xChipSelFm::BitBtnOKClick() {
    // Both lists always have a selection once shown; without one there is
    // no series code or position to commit.
    const int series = ListBoxSeries.itemIndex();
    const int type = ListBoxChips.itemIndex();
    if (series < 0 || type < 0) return;
    // The edit's text is what gets committed, so a typed name goes with the position of whichever
    // type is selected.
    LastCommit =
        chips::CommitChip(EditSelChip.text(), Catalogue()[static_cast<size_t>(series)].code, static_cast<size_t>(type));
    if (onCommit) onCommit(*LastCommit);
    ModalResult = kit::ModalResult::Ok;
}

void THC32xChipSelFm::BitBtnCancelClick() { ModalResult = kit::ModalResult::Cancel; }

bool CommitTypedName(THC32xChipSelFm& dialog, std::string_view name, size_t seriesIndex) {
    if (seriesIndex >= chips::kSeriesCount) return false;
    dialog.FormShow();
    dialog.ListBoxSeries.click(static_cast<int>(seriesIndex));
    const auto& items = dialog.ListBoxChips.items();
    const auto at = std::find(items.begin(), items.end(), name);
    // A name the list lacks leaves the series' first type selected. The edit still receives the
    // name on the next line.
    if (at != items.end()) dialog.ListBoxChips.click(static_cast<int>(at - items.begin()));
    dialog.EditSelChip.setText(std::string(name));
    dialog.BitBtnOK.click();
    return true;
}

}  // namespace app
