#pragma once
// Where the image functions write the information log. The window passes its
// own AppendInfo (which prefixes "> " and the time) and a plain append for
// separator and dump lines, so the log keeps one format whoever writes.
#include <functional>
#include <string>

namespace image {

struct InfoLog {
    std::function<void(const std::string&)> AppendInfo;   // a timestamped line
    std::function<void(const std::string&)> AppendPlain;  // a line as given

    void Info(const std::string& text) const {
        if (AppendInfo) AppendInfo(text);
    }
    void Plain(const std::string& text) const {
        if (AppendPlain) AppendPlain(text);
    }
};

}  // namespace image
