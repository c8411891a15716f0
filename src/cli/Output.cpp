#include "cli/Output.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "app/JobWarnings.h"
#include "kit/Controls.h"

namespace cli {

void Output::Line(const std::string& text) {
    if (!json_) out_ << text << '\n';
}

void Output::Event(const JsonObject& object) {
    if (json_) out_ << object.Text() << '\n' << std::flush;
}

void Output::Log(const std::string& text) {
    if (json_)
        Event(JsonObject().Add("event", "log").Add("text", text));
    else
        out_ << text << '\n' << std::flush;
}

int Output::Fail(int status, const std::string& message) {
    out_ << std::flush;
    err_ << "rombexzoz-cli: " << message << '\n' << std::flush;
    if (!errorShown_) Event(JsonObject().Add("event", "error").Add("code", status).Add("message", message));
    errorShown_ = true;
    return status;
}

void Output::Error(int status, const std::string& message) {
    out_ << std::flush;
    err_ << "rombexzoz-cli: " << message << '\n' << std::flush;
    Event(JsonObject().Add("event", "error").Add("code", status).Add("message", message));
    errorShown_ = true;
}

namespace {

// What an error status means when nothing more precise was said.
const char* StatusText(int status) {
    switch (status) {
        case 2: return "the inputs are wrong or an output cannot be written";
        case 3: return "no unit online and idle";
        default: return "the command failed";
    }
}

}  // namespace

int Output::Finish(int status) {
    if (std::exchange(finished_, true)) return status;
    // A failed chip is told by its "end" event; anything else that ends a
    // command with an error status is an error.
    if (status >= 2 && !errorShown_) {
        Event(JsonObject()
                  .Add("event", "error")
                  .Add("code", status)
                  .Add("message", reason_.empty() ? StatusText(status) : reason_));
        errorShown_ = true;
    }
    JsonObject result = result_;
    Event(result.Add("exitStatus", status));
    out_ << std::flush;
    return status;
}

void Output::FollowMemo(kit::Memo& memo) {
    memo_ = &memo;
    memoPrinted_ = memo.lineCount();
    memoGeneration_ = memo.clearGeneration();
    memoFollow_ = memo.changed.connect([this] { FlushMemo(); });
}

void Output::FlushMemo() {
    if (!memo_) return;
    if (memo_->clearGeneration() != memoGeneration_) {
        memoGeneration_ = memo_->clearGeneration();
        memoPrinted_ = 0;
    }
    // Line numbers count from the last clear; lines that left memory before
    // they were printed are skipped (they are in the log files).
    const auto& lines = memo_->lines();
    memoPrinted_ = std::max(memoPrinted_, memo_->firstLine());
    if (memoPrinted_ < memo_->lineCount()) BeforeLogLines();
    while (memoPrinted_ < memo_->lineCount()) Log(lines[memoPrinted_++ - memo_->firstLine()]);
}

void Output::FollowWarnings(app::JobWarnings& warnings) {
    warnings.Listen([this](const std::string& shown) { Warning(shown); });
}

void Output::Warning(const std::string& shown) {
    FlushMemo();  // the log lines that led to the warning come first
    if (json_)
        Event(JsonObject().Add("event", "warning").Add("text", shown));
    else
        out_ << "warning: " << (shown.empty() ? std::string("none") : shown) << '\n' << std::flush;
}

}  // namespace cli
