/*
 * Holds the control-model behaviour that lives outside the header: the memo's log with its spill,
 * the combo box's item list and selection, how the spin edit reads its text, and which focused
 * control kinds act on Space and Enter. Every change ends by raising changed so the view re-reads
 * the model. Operator events go through fire, so a QuietChange silences them.
 */
#include "kit/Controls.h"

#include <algorithm>

#include "kit/IntText.h"

namespace kit {

void Memo::append(std::string line) {
    // The append callback sees each line before it is stored, whether or not a spill is set.
    if (onAppend_) onAppend_(line);
    lines_.push_back(std::move(line));
    // With keepLines 100, the spill happens once 126 lines are held, moving the 26 oldest out.
    // With keepLines 0, every append moves every line out.
    if (spill_ && lines_.size() >= keepLines_ + keepLines_ / 4 + 1) {
        // Amortised: a quarter of the held lines move out at once.
        const size_t out = lines_.size() - keepLines_;
        spill_->Append(std::span<const std::string>(lines_.data(), out));
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(out));
        // firstLine_ keeps lines()[i] mapped to line firstLine_ + i of the whole log.
        firstLine_ += out;
    }
    changed();
}

void Memo::clear() {
    lines_.clear();
    firstLine_ = 0;
    if (spill_) spill_->Clear();
    selectedText_.clear();
    // A new generation tells the view to drop what it showed and read everything again.
    ++clearGeneration_;
    changed();
}

void Memo::setSpill(size_t keepLines, std::shared_ptr<LogSpill> spill) {
    keepLines_ = keepLines;
    spill_ = std::move(spill);
}

void Memo::forEachLine(const std::function<void(const std::string&)>& each) const {
    if (spill_) spill_->ForEachLine(each);
    for (const std::string& line : lines_) each(line);
}

void ComboBox::setItems(std::vector<std::string> items) {
    // Replacing the items drops the selection but keeps the text.
    if (sorted_) std::sort(items.begin(), items.end());
    items_ = std::move(items);
    itemIndex_ = -1;
    changed();
}

void ComboBox::addItem(const std::string& item) {
    // upper_bound places a new item after any equal ones already in the list.
    auto at = sorted_ ? std::upper_bound(items_.begin(), items_.end(), item) : items_.end();
    items_.insert(at, item);
    changed();
}

void ComboBox::removeItem(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    items_.erase(items_.begin() + index);
    // Removing the selected item drops the selection but leaves the text.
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
    // An index out of range becomes -1, no selection, and the text is kept.
    if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
    const bool moved = index != itemIndex_;
    const bool retext = index >= 0 && text_ != items_[index];
    itemIndex_ = index;
    if (index >= 0) text_ = items_[index];
    // A new text at the same index raises only changed. A move also fires selectionChanged.
    if (moved || retext) changed();
    if (moved) fire(selectionChanged);
}

int64_t SpinEdit::value() const {
    auto v = TryStrToInt64(text_);
    // With bounds 0..10, "15" reads 10 and "abc" reads 0. With equal bounds the number is taken as
    // typed.
    if (!v) return min_;
    return min_ != max_ ? std::clamp(*v, min_, max_) : *v;
}

int64_t SpinEdit::settle(int64_t unit) {
    // Integer division truncates toward zero, so a value of 23 with unit 5 gives 4 units and the
    // text "20", while -7 gives -1 and "-5".
    const int64_t units = value() / unit;
    setValue(units * unit);
    return units;
}

bool UsesSpaceAndEnter(ControlKind kind) {
    switch (kind) {
        case ControlKind::Window:
        case ControlKind::Memo:  // read-only
        case ControlKind::Grid:
        case ControlKind::Gauge: return false;
        default: return true;
    }
}

}  // namespace kit
