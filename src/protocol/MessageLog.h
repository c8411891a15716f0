#pragma once
// The information log as the channel handlers write to it: timestamped
// lines, result messages and the success beep.
#include <cstdint>
#include <string>

#include "kit/Clock.h"
#include "kit/Controls.h"
#include "kit/Ui.h"

namespace protocol {

struct MessageLog {
    kit::Memo& InfoMemo;
    const kit::Clock& Clock;
    kit::Ui& Ui;

    // Appends "> <time> <text>".
    void LogLine(const std::string& text) const;
    // Logs the code's message for the channel, with the unit's prefix when
    // state is the download state and the chip's otherwise; beeps on success.
    void ReportResult(int channel, uint8_t code, uint8_t state) const;
};

}  // namespace protocol
