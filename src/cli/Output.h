#pragma once
// Where a subcommand's output goes: human lines, or JSON Lines with --json;
// errors always to standard error as "rombexzoz-cli: message". With --json
// the last line of every command is its one "result" event, with the exit
// status in it, and an error that ends a command is an "error" event first.
#include <cstdint>
#include <iosfwd>
#include <string>

#include "cli/Json.h"
#include "kit/Signal.h"

namespace kit {
class Memo;
}
namespace app {
class JobWarnings;
}

namespace cli {

class Output {
public:
    Output(std::ostream& out, std::ostream& err, bool json) : out_(out), err_(err), json_(json) {}

    bool Json() const { return json_; }
    void SetJson(bool json) { json_ = json; }
    // A line of human output (nothing with --json).
    void Line(const std::string& text);
    // One JSON object line (nothing without --json).
    void Event(const JsonObject& object);
    // An information-log line: as the window shows it, or a "log" event.
    void Log(const std::string& text);
    // Prints the error (and with --json an "error" event) and returns the
    // status, for `return out.Fail(...)`.
    int Fail(int status, const std::string& message);
    // An error that does not end the command by itself (a port another
    // program holds): printed, and with --json an "error" event, each time.
    void Error(int status, const std::string& message);
    // What a box said: the message of the error event when the command ends
    // with an error status and no Fail has spoken.
    void Reason(const std::string& text) { reason_ = text; }
    // The command's result event: kept, and printed by Finish.
    void Result(const JsonObject& object) { result_ = object; }
    // The end of the command: with --json the error event when an error
    // ended it and none was printed, then the result event with
    // "exitStatus". Returns the status.
    int Finish(int status);

    // Prints every line the memo gets from now on (and on Flush, the lines
    // appended since the last call).
    void FollowMemo(kit::Memo& memo);
    void FlushMemo();
    // Raised before new log lines are printed (a progress line under the
    // log clears itself here).
    kit::Signal<> BeforeLogLines;
    // Prints the warning line whenever it changes: "warning: TEXT" (or
    // "warning: none" once it is empty), or a "warning" event with the text
    // ("" once it is empty).
    void FollowWarnings(app::JobWarnings& warnings);
    void Warning(const std::string& shown);

private:
    std::ostream& out_;
    std::ostream& err_;
    bool json_;
    bool errorShown_ = false;
    bool finished_ = false;
    std::string reason_;
    JsonObject result_ = JsonObject().Add("event", "result");
    kit::Memo* memo_ = nullptr;
    uint64_t memoPrinted_ = 0;  // line number since the memo's last clear
    uint64_t memoGeneration_ = 0;
    kit::Connection memoFollow_;
};

}  // namespace cli
