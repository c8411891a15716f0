#pragma once
// An information log that records each line with its kind, so tests can see
// which lines carry the time stamp.
#include <string>
#include <vector>

#include "image/InfoLog.h"

struct LoggedLine {
    bool timed;
    std::string text;
    bool operator==(const LoggedLine&) const = default;
};

struct RecordingLog {
    std::vector<LoggedLine> lines;
    image::InfoLog sink{[this](const std::string& t) {
                            lines.push_back({true, t});
                        },
                        [this](const std::string& t) {
                            lines.push_back({false, t});
                        }};
};
