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
    // A number that does not fit its field: the message as given.
    static ConvertError OutOfRange(const std::string& message);

private:
    struct Verbatim {};
    ConvertError(Verbatim, const std::string& message) : std::runtime_error(message) {}
};

// Throw ConvertError("'<text>' is not a valid integer value") on bad input.
int32_t StrToInt(const std::string& text);
int64_t StrToInt64(const std::string& text);

std::optional<int32_t> TryStrToInt(const std::string& text);
std::optional<int64_t> TryStrToInt64(const std::string& text);

}  // namespace kit
