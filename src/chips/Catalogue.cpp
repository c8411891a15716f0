/*
 * Holds the fixed table of twelve series, each with a name, a series code and a list of type
 * names, and derives per-type values from the names alone. The order of a list sets each type's
 * position within its series, which CatalogueListing reports as listIndex. A compile-time check
 * ties the total number of names to kTypeCount.
 */
#include "chips/Catalogue.h"

#include <array>

#include "chips/RamCode.h"

namespace chips {
namespace {

using namespace std::string_view_literals;

// A type's position in its list is its list index, so inserting or reordering a name shifts the
// index of every name after it.
constexpr std::array kF00 = {"HC32F002C4PZ"sv, "HC32F002C4UZ"sv, "HC32F002D4PZ"sv, "HC32F002D4UZ"sv,
                             "HC32F003C4UA"sv, "HC32F003C4PA"sv, "HC32F003C4PB"sv, "HC32F005C6UA"sv,
                             "HC32F005C6PA"sv, "HC32F005D6UA"sv, "HC32F005C6PB"sv};
constexpr std::array kF0x0 = {"HC32F030K8TA"sv, "HC32F030K8UA"sv, "HC32F030J8TA"sv,
                              "HC32F030E8PA"sv, "HC32F030F8TA"sv, "HC32F030H8TA"sv};
constexpr std::array kF17 = {"HC32F170LATA"sv, "HC32F170FAUA"sv, "HC32F170JATA"sv, "HC32F176PATA"sv,
                             "HC32F176JATA"sv, "HC32F176MATA"sv, "HC32F176KATA"sv};
constexpr std::array kF19 = {"HC32F190FCUA"sv, "HC32F190JCTA"sv, "HC32F196JCTA"sv,
                             "HC32F196KCTA"sv, "HC32F196MCTA"sv, "HC32F196PCTA"sv};
constexpr std::array kF46 = {"HC32F460PETB"sv, "HC32F460PEHB"sv, "HC32F460KETA"sv, "HC32F460PCTB"sv, "HC32F460KEUA"sv,
                             "HC32F460JETA"sv, "HC32F460JEUA"sv, "HC32F460KCTA"sv, "HC32F460JCTA"sv};
constexpr std::array kL07 = {"HC32L072PATA"sv, "HC32L072KATA"sv, "HC32L072JATA"sv, "HC32L072FAUA"sv,
                             "HC32L073PATA"sv, "HC32L073KATA"sv, "HC32L073JATA"sv};
constexpr std::array kL11 = {"HC32L110C6UA"sv, "HC32L110C6PA"sv, "HC32L110B6PA"sv,
                             "HC32L110C4UA"sv, "HC32L110C4PA"sv, "HC32L110B4PA"sv};
constexpr std::array kL13 = {"HC32L130J8TA"sv, "HC32L130J8UA"sv, "HC32L136K8TA"sv,
                             "HC32L136F8UA"sv, "HC32L136J8TA"sv, "HC32L136E8PA"sv};
constexpr std::array kL15 = {"HC32L150KATA"sv, "HC32L150JATA"sv, "HC32L150FAUA"sv, "HC32L156KATA"sv, "HC32L156JATA"sv};
constexpr std::array kL17 = {"HC32L170FAUA"sv, "HC32L170JAUA"sv, "HC32L176PATA"sv,
                             "HC32L176MATA"sv, "HC32L176KATA"sv, "HC32L176JATA"sv};
constexpr std::array kL19 = {"HC32L190FCUA"sv, "HC32L190JCUA"sv, "HC32L196PCTA"sv,
                             "HC32L196JCTA"sv, "HC32L196MCTA"sv, "HC32L196KCTA"sv};
constexpr std::array kF12 = {"HC32F120H8TA"sv, "HC32F120F8TA"sv, "HC32F120H6TA"sv, "HC32F120F6TA"sv};

// The order of this table sets the series index used by DefaultSeriesIndex and by the listing.
// Several series share a code, so a code alone does not identify a series.
constexpr std::array<Series, kSeriesCount> kSeries = {{
    {"HC32F00xxx", 0x00, kF00},
    {"HC32F0x0xxx", 0x10, kF0x0},
    {"HC32F17xxx", 0x40, kF17},
    {"HC32F19xxx", 0x42, kF19},
    {"HC32F46xxx", 0x30, kF46},
    {"HC32L07xxx", 0x10, kL07},
    {"HC32L11xxx", 0x10, kL11},
    {"HC32L13xxx", 0x10, kL13},
    {"HC32L15xxx", 0x10, kL15},
    {"HC32L17xxx", 0x40, kL17},
    {"HC32L19xxx", 0x42, kL19},
    {"HC32F12xxx", 0x20, kF12},
}};

// Sums the list lengths at compile time; the twelve lists hold 79 names, and the assert below
// stops the build when the lists and kTypeCount disagree.
constexpr size_t CountTypes() {
    size_t n = 0;
    for (const auto& s : kSeries) n += s.types.size();
    return n;
}
static_assert(CountTypes() == kTypeCount);

}  // namespace

std::span<const Series> Catalogue() { return kSeries; }

// Reads the tenth character, index 9. Example: HC32F460PETB has E there and gives 512;
// HC32F002C4PZ has 4 and takes the HC32F002 rule, giving 18. A name of nine characters or fewer,
// or an unlisted character, gives 1024.
uint16_t FlashSizeKBFromName(std::string_view name) {
    constexpr size_t kSizeChar = 9;
    const bool hasSizeChar = name.size() > kSizeChar;
    if (name.starts_with("HC32F002")) return hasSizeChar && name[kSizeChar] == '4' ? 18 : 32;
    if (!hasSizeChar) return 1024;
    switch (name[kSizeChar]) {
        case '4': return 16;
        case '6': return 32;
        case '8': return 64;
        case 'A': return 128;
        case 'B': return 128;
        case 'C': return 256;
        case 'D': return 384;
        case 'E': return 512;
        case 'F': return 768;
        case 'G': return 1024;
        case 'I': return 2048;
        case 'K': return 3072;
        default: return 1024;
    }
}

// The first series whose list holds the exact name; an unknown name falls into series 0.
size_t DefaultSeriesIndex(std::string_view name) {
    for (size_t s = 0; s < kSeries.size(); ++s)
        for (auto type : kSeries[s].types)
            if (type == name) return s;
    return 0;
}

// One entry per type, in series order and then list order, with its flash size and RAM code
// derived from the name.
std::vector<CatalogueEntry> CatalogueListing() {
    std::vector<CatalogueEntry> out;
    out.reserve(kTypeCount);
    for (size_t s = 0; s < kSeries.size(); ++s)
        for (size_t t = 0; t < kSeries[s].types.size(); ++t) {
            const auto type = kSeries[s].types[t];
            out.push_back(
                {s, t, kSeries[s].name, kSeries[s].code, type, FlashSizeKBFromName(type), SelectRamCode(type).which});
        }
    return out;
}

}  // namespace chips
