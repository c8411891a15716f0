#pragma once
// Toolkit-free control models. The form models own one of each by name; the
// view binds a widget to each and re-reads the model when it notifies.
//
// Every control raises `changed` after any change of any of its properties:
// the view's binding listens there. The operator's events are signals too
// (`clicked`, `textChanged`, `selectionChanged`), with as many listeners as
// connect; a listener keeps its kit::Connection for as long as it listens.
//
// One rule for changes the program makes: a change to a value the operator
// can change (a box's check, a group's or a list's item, an edit's text)
// fires the same event as the operator's change, so the window's handlers
// run either way (unchecking a box by program runs the box's handler). The
// explicit opposite is a QuietChange over the change: `changed` still fires
// (the view must show it), the operator's event does not. Commands (a
// button's, a menu item's, a list's click) fire only through click().
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/LogSpill.h"
#include "kit/Signal.h"

namespace kit {

using Colour = uint32_t;  // 0xRRGGBB
constexpr Colour kBlue = 0x0000FF;
constexpr Colour kRed = 0xFF0000;
constexpr Colour kBlack = 0x000000;

class Control {
public:
    explicit Control(std::string name = {}) : name_(std::move(name)) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    bool enabled() const { return enabled_; }
    bool visible() const { return visible_; }
    const std::string& hint() const { return hint_; }
    const std::string& caption() const { return caption_; }
    void setCaption(std::string text) { assign(caption_, std::move(text)); }
    void setEnabled(bool on) { assign(enabled_, on); }
    void setVisible(bool on) { assign(visible_, on); }
    void setHint(std::string text) { assign(hint_, std::move(text)); }

    // Raised after every change of any property (the view's binding listens).
    Signal<> changed;

protected:
    // Raises one of the operator's events, unless a QuietChange holds.
    template <class... A>
    void fire(const Signal<A...>& event, A... args) const {
        if (quiet_ == 0) event(args...);
    }
    template <class T>
    bool assign(T& field, T value) {
        if (field == value) return false;
        field = std::move(value);
        changed();
        return true;
    }

private:
    std::string name_;
    bool enabled_ = true;
    bool visible_ = true;
    std::string hint_;
    std::string caption_;
    int quiet_ = 0;
    friend class QuietChange;
};

// Over its lifetime, changes the program makes to the control fire none of
// the operator's events (the view still sees them): for the few places that
// set a control without running its handler.
class QuietChange {
public:
    explicit QuietChange(Control& control) : control_(control) { ++control_.quiet_; }
    ~QuietChange() { --control_.quiet_; }
    QuietChange(const QuietChange&) = delete;
    QuietChange& operator=(const QuietChange&) = delete;

private:
    Control& control_;
};

// The kind of control that holds the keyboard focus, as the view reports
// it; Window: no control, the window itself.
enum class ControlKind {
    Window,
    Memo,
    Grid,
    Gauge,
    Button,
    Edit,
    SpinEdit,
    CheckBox,
    RadioGroup,
    ListBox,
    ComboBox,
    Other
};

// The focused control: its kind and its model's name (empty when unknown).
struct FocusedControl {
    ControlKind Kind = ControlKind::Window;
    std::string Name;
};

// Whether a control of this kind acts on Space or Enter itself: edits type
// them, check boxes and radio groups toggle, lists pick, buttons press. A
// kind the view could not name is taken to use them.
bool UsesSpaceAndEnter(ControlKind kind);

// Static text: labels, group captions, the information panel.
class Label : public Control {
public:
    using Control::Control;
    Colour fontColour() const { return fontColour_; }
    void setFontColour(Colour c) { assign(fontColour_, c); }
    bool bold() const { return bold_; }
    void setBold(bool on) { assign(bold_, on); }

private:
    Colour fontColour_ = kBlack;
    bool bold_ = false;
};

class Button : public Control {
public:
    using Control::Control;
    Signal<> clicked;
    void click() {
        if (enabled()) fire(clicked);
    }
};

class CheckBox : public Control {
public:
    using Control::Control;
    bool checked() const { return checked_; }
    // A change fires clicked, whether the operator or the program made it.
    void setChecked(bool on) {
        if (assign(checked_, on)) fire(clicked);
    }
    Signal<> clicked;

private:
    bool checked_ = false;
};

class RadioGroup : public Control {
public:
    using Control::Control;
    const std::vector<std::string>& items() const { return items_; }
    void setItems(std::vector<std::string> items) { assign(items_, std::move(items)); }
    int itemIndex() const { return itemIndex_; }
    // A change fires clicked.
    void setItemIndex(int index) {
        if (assign(itemIndex_, index)) fire(clicked);
    }
    Signal<> clicked;

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
};

// Drop-down list. A sorted list keeps its items in text order. The operator
// picks an item; the text alone is the program's (a prompt, "no port").
class ComboBox : public Control {
public:
    using Control::Control;
    const std::vector<std::string>& items() const { return items_; }
    void setItems(std::vector<std::string> items);
    void addItem(const std::string& item);
    void removeItem(int index);
    void clearItems();
    int indexOf(const std::string& item) const;
    int itemIndex() const { return itemIndex_; }
    // A move to another item fires selectionChanged.
    void setItemIndex(int index);
    const std::string& text() const { return text_; }
    void setText(std::string text) { assign(text_, std::move(text)); }
    bool sorted() const { return sorted_; }
    void setSorted(bool on) { sorted_ = on; }
    Signal<> selectionChanged;

private:
    std::vector<std::string> items_;
    int itemIndex_ = -1;
    std::string text_;
    bool sorted_ = false;
};

class Edit : public Control {
public:
    using Control::Control;
    const std::string& text() const { return text_; }
    // A change fires textChanged.
    void setText(std::string text) {
        if (assign(text_, std::move(text))) fire(textChanged);
    }
    int maxLength() const { return maxLength_; }  // characters; 0 = no limit
    void setMaxLength(int n) { assign(maxLength_, n); }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on) { assign(readOnly_, on); }
    Signal<> textChanged;

private:
    std::string text_;
    int maxLength_ = 0;
    bool readOnly_ = false;
};

// Numeric edit with up/down arrows. The text is what the operator typed;
// value() reads it: a text that is not a number reads as the minimum, a
// number outside the bounds as the nearest bound (equal bounds: no bounds).
class SpinEdit : public Control {
public:
    using Control::Control;
    const std::string& text() const { return text_; }
    void setText(std::string text) { assign(text_, std::move(text)); }
    int64_t value() const;
    // The value as a whole number of units (rounded down); the text is
    // corrected to that many units when it shows anything else.
    int64_t settle(int64_t unit);
    void setValue(int64_t v) { setText(std::to_string(v)); }
    int64_t minValue() const { return min_; }
    int64_t maxValue() const { return max_; }
    int64_t increment() const { return increment_; }
    int maxLength() const { return maxLength_; }
    void setRange(int64_t min, int64_t max, int64_t increment) {
        min_ = min;
        max_ = max;
        increment_ = increment;
        changed();
    }
    void setMaxLength(int n) { assign(maxLength_, n); }

private:
    std::string text_ = "0";
    int64_t min_ = 0, max_ = 0, increment_ = 1;
    int maxLength_ = 0;
};

class Gauge : public Control {
public:
    using Control::Control;
    int progress() const { return progress_; }
    void setProgress(int p) { assign(progress_, p); }
    int maxValue() const { return max_; }
    void setMaxValue(int m) { assign(max_, m); }
    Colour foreColour() const { return colour_; }
    void setForeColour(Colour c) { assign(colour_, c); }

private:
    int progress_ = 0;
    int max_ = 100;
    Colour colour_ = kBlue;
};

// Multi-line read-only text (the information log). The view appends what is
// new since it last looked; clearGeneration tells it when to start over.
class Memo : public Control {
public:
    using Control::Control;
    // The lines held in memory: the newest ones once a spill is set.
    const std::vector<std::string>& lines() const { return lines_; }
    // How many older lines went to the spill since the last clear: lines()[i]
    // is line firstLine() + i of the whole log.
    uint64_t firstLine() const { return firstLine_; }
    uint64_t lineCount() const { return firstLine_ + lines_.size(); }
    void append(std::string line);
    void clear();
    // Bounds what memory holds: once keepLines + keepLines / 4 lines are
    // held, all but the newest keepLines go to the spill. Clearing the memo
    // clears the spill too.
    void setSpill(size_t keepLines, std::shared_ptr<LogSpill> spill);
    size_t keepLines() const { return spill_ ? keepLines_ : 0; }  // 0: unbounded
    // Called with each line as it is appended (the log written as it
    // comes); clearing the memo does not concern it.
    void setOnAppend(std::function<void(const std::string&)> each) { onAppend_ = std::move(each); }
    // Every line since the last clear, the spilled ones first.
    void forEachLine(const std::function<void(const std::string&)>& each) const;
    uint64_t clearGeneration() const { return clearGeneration_; }
    // The view reports the operator's selection here.
    const std::string& selectedText() const { return selectedText_; }
    void setSelectedText(std::string text) { selectedText_ = std::move(text); }

private:
    std::vector<std::string> lines_;
    uint64_t firstLine_ = 0;
    size_t keepLines_ = 0;
    std::shared_ptr<LogSpill> spill_;
    std::function<void(const std::string&)> onAppend_;
    std::string selectedText_;
    uint64_t clearGeneration_ = 0;
};

class StatusBar : public Control {
public:
    struct Panel {
        std::string text;
        int width = 0;
    };
    using Control::Control;
    const std::vector<Panel>& panels() const { return panels_; }
    void addPanel(std::string text, int width) {
        panels_.push_back({std::move(text), width});
        changed();
    }
    void setPanelText(size_t index, std::string text) {
        if (index < panels_.size() && panels_[index].text != text) {
            panels_[index].text = std::move(text);
            changed();
        }
    }

private:
    std::vector<Panel> panels_;
};

// A group box: a captioned frame around other controls.
class Group : public Control {
public:
    using Control::Control;
};

// A page of a page control; its tab can be hidden while the page exists.
class Page : public Control {
public:
    using Control::Control;
    bool tabVisible() const { return tabVisible_; }
    void setTabVisible(bool on) { assign(tabVisible_, on); }

private:
    bool tabVisible_ = true;
};

class PageControl : public Control {
public:
    using Control::Control;
    const std::vector<Page*>& pages() const { return pages_; }
    void addPage(Page& page) { pages_.push_back(&page); }
    Page* activePage() const { return active_; }
    void setActivePage(Page& page) { assign(active_, &page); }

private:
    std::vector<Page*> pages_;
    Page* active_ = nullptr;
};

// A menu item; a caption of "-" makes a separator. Shortcut texts are
// the portable key names ("F3", "Ctrl+F2").
class MenuItem : public Control {
public:
    MenuItem(std::string name, std::string caption, std::string shortcut = {})
        : Control(std::move(name)), shortcut_(std::move(shortcut)) {
        setCaption(std::move(caption));
    }
    const std::string& shortcut() const { return shortcut_; }
    bool isSeparator() const { return caption() == "-"; }
    const std::vector<MenuItem*>& items() const { return items_; }
    MenuItem& add(MenuItem& child) {
        items_.push_back(&child);
        return child;
    }
    Signal<> clicked;
    void click() {
        if (enabled()) fire(clicked);
    }

private:
    std::string shortcut_;
    std::vector<MenuItem*> items_;
};

}  // namespace kit

namespace kit {

// A grid whose cells are produced on demand (hex views); the view paints
// only the rows it shows. Row 0 is the fixed header row.
class Grid : public Control {
public:
    using Control::Control;
    int columnCount() const { return static_cast<int>(columnWidths_.size()); }
    int rowCount() const { return rowCount_; }
    void setRowCount(int rows) { assign(rowCount_, rows); }
    int columnWidth(int column) const { return columnWidths_.at(column); }
    void setColumnCount(int columns, int defaultWidth) {
        columnWidths_.assign(columns, defaultWidth);
        header_.assign(columns, {});
        changed();
    }
    void setColumnWidth(int column, int width) {
        columnWidths_.at(column) = width;
        changed();
    }
    const std::string& headerCell(int column) const { return header_.at(column); }
    void setHeaderCell(int column, std::string text) {
        header_.at(column) = std::move(text);
        changed();
    }
    // Body cells (row >= 1); empty until an image is shown.
    std::function<std::string(int row, int column)> cellText;
    std::string cell(int row, int column) const {
        if (row == 0) return headerCell(column);
        return cellText ? cellText(row, column) : std::string();
    }
    // Rows the model redrew without a rebuild; the view repaints them.
    void rowsChanged() { changed(); }

private:
    std::vector<int> columnWidths_;
    std::vector<std::string> header_;
    int rowCount_ = 1;
};

}  // namespace kit
