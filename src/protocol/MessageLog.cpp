/*
 * Writes the channel handlers' lines to the information memo, stamped with the clock's time, and
 * logs result codes as messages, beeping on success.
 */
#include "protocol/MessageLog.h"

#include "protocol/ResultText.h"

namespace protocol {

void MessageLog::LogLine(const std::string& text) const {
    InfoMemo.append("> " + Clock.LongTimeText() + " " + text);
}

void MessageLog::ReportResult(int channel, uint8_t code, uint8_t state) const {
    if (IsSuccessCode(code)) Ui.beep();
    LogLine(ResultMessage(channel, code, state));
}

}  // namespace protocol
