#pragma once
// A list of texts with one selected item, as the selection dialog's two
// lists. Selecting by program fires nothing; the operator's click and
// double click reach the handlers through click() and doubleClick(). Kept
// beside its only user; it belongs with the kit's controls once others
// need it.
#include <functional>
#include <string>
#include <vector>

#include "kit/Controls.h"

namespace app {

class ListBox : public kit::Control {
public:
    using kit::Control::Control;
    const std::vector<std::string>& items() const { return items_; }
    void setItems(std::vector<std::string> items);
    int itemIndex() const { return itemIndex_; }
    // An index outside the items selects nothing (-1).
    void setItemIndex(int index);
    // The selected item's text, or "" when nothing is selected.
    std::string selectedText() const;

    // The operator clicked the item at index: selects it, then onClick.
    void click(int index);
    // A whole double click: click(index), then onDblClick.
    void doubleClick(int index);
    std::function<void()> onClick;
    std::function<void()> onDblClick;

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

}  // namespace app
