#include "app/ListBox.h"

namespace app {

void ListBox::setItems(std::vector<std::string> items) {
    items_ = std::move(items);
    itemIndex_ = -1;
    changed();
}

void ListBox::setItemIndex(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) index = -1;
    assign(itemIndex_, index);
}

std::string ListBox::selectedText() const { return itemIndex_ >= 0 ? items_[itemIndex_] : std::string(); }

void ListBox::click(int index) {
    if (!enabled()) return;
    setItemIndex(index);
    if (onClick) onClick();
}

void ListBox::doubleClick(int index) {
    if (!enabled()) return;
    // The first press of a double click is a click of its own.
    click(index);
    if (onDblClick) onDblClick();
}

}  // namespace app
