#pragma once
// Binds widgets to the form's control models, one binding per control kind.
// A binding shows the model in its widget, re-reads the model whenever the
// model notifies, and hands the operator's changes back to the model through
// the form's central guard (so the model's handlers run as on any click).
#include <functional>
#include <vector>

#include "kit/Controls.h"

namespace app {
class ListBox;
}

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTableView;
class QWidget;

namespace gui {

class SpinEditWidget;

// Runs an operator action through the form's central guard.
using Invoker = std::function<void(const std::function<void()>&)>;

class Binder {
public:
    explicit Binder(Invoker invoke) : invoke_(std::move(invoke)) {}

    void bind(QAbstractButton* widget, kit::Button& model);
    void bind(QCheckBox* widget, kit::CheckBox& model);
    // The radio buttons are made from the items, in the given number of columns.
    void bind(QGroupBox* widget, kit::RadioGroup& model, int columns);
    void bind(QComboBox* widget, kit::ComboBox& model);
    // caption: the label beside the edit, which shows the model's caption.
    void bind(QLineEdit* widget, kit::Edit& model, QLabel* caption = nullptr);
    void bind(SpinEditWidget* widget, kit::SpinEdit& model, QLabel* caption = nullptr);
    void bind(QLabel* widget, kit::Label& model);
    void bind(QGroupBox* widget, kit::Group& model);
    void bind(QProgressBar* widget, kit::Gauge& model);
    void bind(QPlainTextEdit* widget, kit::Memo& model);
    void bind(QStatusBar* widget, kit::StatusBar& model);
    // pages: one widget per page of the model, in the model's order.
    void bind(QTabWidget* widget, kit::PageControl& model, const std::vector<QWidget*>& pages);
    void bind(QMenuBar* widget, kit::MenuItem& mainMenu);
    // A context menu: shown on the owner's context-menu request.
    void bindPopup(QWidget* owner, kit::MenuItem& popup);
    void bind(QTableView* widget, kit::Grid& model);
    void bind(QListWidget* widget, app::ListBox& model);

    // The log and the gauges follow a busy model at a bounded pace; this
    // shows at once what they still hold back (before a screenshot).
    void showPending();

private:
    void bindMenu(QMenu* menu, kit::MenuItem& model);
    // What a widget calls with a change the operator made: runs it through
    // the guard, then shows the model as it now is (a handler may have
    // refused or altered the change). Owns what it needs, so the widgets
    // may outlive the binder.
    Invoker userChange(std::function<void()> refresh) const;

    Invoker invoke_;
    std::vector<std::function<void()>> pending_;  // one per paced binding
};

}  // namespace gui
