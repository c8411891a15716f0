#pragma once
// The built-in catalogue of HC32 series and types. It holds names only;
// everything a type implies is derived from its series and its name. A
// type's TypeIndex is its position in its series' list, so the order of the
// lists is part of what the units are told.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "chips/RamCode.h"

namespace chips {

struct Series {
    std::string_view name;  // as listed in the selection dialog
    uint8_t code;           // becomes ChipCode
    std::span<const std::string_view> types;
};

inline constexpr size_t kSeriesCount = 12;
inline constexpr size_t kTypeCount = 79;

// The twelve series in list order.
std::span<const Series> Catalogue();

// Flash size in KB by the tenth character of the name; names beginning
// "HC32F002" have their own rule (18 KB for '4', else 32 KB); a name too
// short to have a tenth character counts as 1024 KB.
uint16_t FlashSizeKBFromName(std::string_view name);

// The series whose type list holds the name (exact, case-sensitive), else 0.
size_t DefaultSeriesIndex(std::string_view name);

// One line of the catalogue listing, in catalogue order.
struct CatalogueEntry {
    size_t seriesIndex;
    size_t listIndex;
    std::string_view seriesName;
    uint8_t seriesCode;
    std::string_view typeName;
    uint16_t flashSizeKB;
    RamCode ramCode;
};

std::vector<CatalogueEntry> CatalogueListing();

}  // namespace chips
