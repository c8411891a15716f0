#pragma once
// Text is UTF-8 inside the program; wire records and files carry GBK bytes.
#include <string>

namespace kit {

// Characters GBK cannot hold become '?'.
std::string Utf8ToGbk(const std::string& utf8);
// Invalid GBK sequences become U+FFFD.
std::string GbkToUtf8(const std::string& gbk);

}  // namespace kit
