#include "cli/Interruption.h"

#include <chrono>
#include <utility>

#include "app/HeadlessLoop.h"
#include "app/MainForm.h"

namespace cli {

namespace {

// Each upgrade step is supervised by the engine's own time-outs; this only
// stops a wait that something outside the engine keeps alive.
constexpr std::chrono::minutes kUpgradeWaitLimit{30};

}  // namespace

Interruption::Interruption() : signals_(kit::TerminationSignals::Second::Queued) {}

bool Interruption::Came() {
    if (!caught_) caught_ = signals_.Drain();
    return static_cast<bool>(caught_);
}

std::function<bool()> Interruption::Or(std::function<bool()> done) {
    return [this, done = std::move(done)] { return Came() || done(); };
}

void Interruption::EndOperations(app::MainForm& form) {
    auto answer = app::MainForm::CloseAnswer::Close;
    form.Invoke([&] { answer = form.EndOperations(caught_.name); });
    if (answer == app::MainForm::CloseAnswer::WaitForUpgrades)
        app::RunHeadless(
            form, [&form] { return !form.UpgradeRunning(); }, kUpgradeWaitLimit);
}

}  // namespace cli
