#include "kit/Controls.h"

#include <algorithm>

#include "kit/IntText.h"

namespace kit {

void ComboBox::setItems(std::vector<std::string> items) {
    if (sorted_) std::sort(items.begin(), items.end());
    items_ = std::move(items);
    itemIndex_ = -1;
    changed();
}

void ComboBox::addItem(const std::string& item) {
    auto at = sorted_ ? std::upper_bound(items_.begin(), items_.end(), item) : items_.end();
    items_.insert(at, item);
    changed();
}

void ComboBox::removeItem(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    items_.erase(items_.begin() + index);
    if (itemIndex_ == index)
        itemIndex_ = -1;
    else if (itemIndex_ > index)
        --itemIndex_;
    changed();
}

void ComboBox::clearItems() {
    items_.clear();
    itemIndex_ = -1;
    changed();
}

int ComboBox::indexOf(const std::string& item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void ComboBox::setItemIndex(int index) {
    if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
    const bool moved = index != itemIndex_;
    itemIndex_ = index;
    if (index >= 0) text_ = items_[index];
    changed();
    if (moved && onChange) onChange();
}

int64_t SpinEdit::value() const {
    auto v = TryStrToInt64(text_);
    return v ? *v : min_;
}

}  // namespace kit
