#pragma once
// The integer text conversion operators use for every typed number: decimal,
// or hexadecimal introduced by "0x" or "$"; leading blanks and a sign allowed.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace kit {

class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const std::string& text);
};

// Throw ConvertError("'<text>' is not a valid integer value") on bad input.
int32_t StrToInt(const std::string& text);
int64_t StrToInt64(const std::string& text);

std::optional<int32_t> TryStrToInt(const std::string& text);
std::optional<int64_t> TryStrToInt64(const std::string& text);

}  // namespace kit
