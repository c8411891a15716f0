#pragma once
// One line of the ledger's journal: a body of fields separated by single
// spaces, sealed with " *" and the CRC-32 of the body as eight hexadecimal
// digits, and a line end. Text fields are escaped so that they hold no
// space, no '*', '%', ',' and no control byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledger::journal {

uint32_t Crc32(std::string_view bytes);

// The body sealed into a whole line, ending in '\n'.
std::string Seal(std::string_view body);
// The body of a line (without its line end), or nullopt when its check
// does not match.
std::optional<std::string_view> Unseal(std::string_view line);

std::string Escape(std::string_view text);
std::optional<std::string> Unescape(std::string_view field);

// The fields of a body or of a list field, split at each separator.
std::vector<std::string_view> Split(std::string_view text, char separator);
// The same into fields (cleared first), whose room is kept between calls.
void Split(std::string_view text, char separator, std::vector<std::string_view>& fields);

// Numbers as lines hold them: hexadecimal without a prefix.
std::string Hex(uint64_t value);
std::optional<uint32_t> ParseHex(std::string_view field);
std::optional<uint32_t> ParseDecimal(std::string_view field);

}  // namespace ledger::journal
