// A bound widget is one listener of its model among others: the view's
// binding, a second observer and the handler all see a change, and a widget
// or a model that goes first leaves the other working.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <functional>
#include <memory>

#include "gui/Binder.h"

namespace {

class BindingListenersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qApp) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }

    gui::Binder binder{[](const std::function<void()>& action) { action(); }};
};

TEST_F(BindingListenersTest, TheBindingAndASecondListenerBothSeeAChange) {
    kit::CheckBox model{"CheckBoxCtrl"};
    int handled = 0, observed = 0;
    kit::Connection handler = model.clicked.connect([&] { ++handled; });
    kit::Connection observer = model.changed.connect([&] { ++observed; });
    auto* widget = new QCheckBox;
    binder.bind(widget, model);

    model.setChecked(true);  // the program's change
    EXPECT_TRUE(widget->isChecked());
    EXPECT_EQ(observed, 1);
    EXPECT_EQ(handled, 1);

    widget->click();  // the operator's change
    EXPECT_FALSE(model.checked());
    EXPECT_EQ(observed, 2);
    EXPECT_EQ(handled, 2);

    // The widget goes; the model, its handler and its other listener go on.
    delete widget;
    model.setChecked(true);
    model.setCaption("限制烧写总数");
    EXPECT_EQ(observed, 4);
    EXPECT_EQ(handled, 3);

    // A widget bound afterwards starts out showing the model.
    auto rebound = std::make_unique<QCheckBox>();
    binder.bind(rebound.get(), model);
    EXPECT_TRUE(rebound->isChecked());
    EXPECT_EQ(rebound->text(), QString::fromUtf8("限制烧写总数"));
}

TEST_F(BindingListenersTest, AModelGoneFirstLeavesItsWidgetBe) {
    auto model = std::make_unique<kit::CheckBox>("ChkBoxAuto");
    auto widget = std::make_unique<QCheckBox>();
    binder.bind(widget.get(), *model);
    model->setChecked(true);
    EXPECT_TRUE(widget->isChecked());
    model.reset();
    widget.reset();  // its connection to the gone model is let go quietly
}

}  // namespace
