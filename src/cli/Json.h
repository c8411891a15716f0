#pragma once
// JSON Lines output: one flat object per line, UTF-8, camelCase keys,
// numbers as numbers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

class JsonObject {
public:
    JsonObject& Add(std::string_view key, std::string_view text);
    JsonObject& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
    JsonObject& Add(std::string_view key, const std::string& text) { return Add(key, std::string_view(text)); }
    JsonObject& Add(std::string_view key, int64_t number);
    JsonObject& Add(std::string_view key, uint64_t number);
    JsonObject& Add(std::string_view key, int number) { return Add(key, static_cast<int64_t>(number)); }
    JsonObject& Add(std::string_view key, unsigned number) { return Add(key, static_cast<uint64_t>(number)); }
    JsonObject& Add(std::string_view key, bool value);
    // A finite number, in its shortest form up to 10 significant digits.
    JsonObject& Add(std::string_view key, double number);
    JsonObject& AddNumbers(std::string_view key, const std::vector<int64_t>& numbers);
    std::string Text() const { return "{" + body_ + "}"; }

private:
    void Key(std::string_view key);
    std::string body_;
};

}  // namespace cli
