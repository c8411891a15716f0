/*
 * Commits a chip chosen by typed name. SelectTypedName takes the given series index, or the one
 * whose list holds the name. CommitTypedChoice checks that index and builds the commit with the
 * type's list position. DeriveSelection then computes everything the choice implies.
 */
#include "chips/ChipSelection.h"

#include <algorithm>
#include <string>

#include "chips/Catalogue.h"

namespace chips {

// seriesIndex must be below kSeriesCount, because the catalogue span is indexed here without a
// check.
size_t TypePositionIn(size_t seriesIndex, std::string_view name) {
    const auto& types = Catalogue()[seriesIndex].types;
    const auto at = std::find(types.begin(), types.end(), name);
    return at != types.end() ? static_cast<size_t>(at - types.begin()) : 0;
}

std::optional<ChipCommit> CommitTypedChoice(std::string_view name, size_t seriesIndex) {
    if (seriesIndex >= kSeriesCount) return std::nullopt;
    return CommitChip(std::string(name), Catalogue()[seriesIndex].code, TypePositionIn(seriesIndex, name));
}

std::optional<TypedSelection> SelectTypedName(std::string_view name, std::optional<size_t> seriesIndex) {
    // An explicit series wins even when its list lacks the name, in which case the type position
    // falls back to 0.
    const size_t series = seriesIndex.value_or(DefaultSeriesIndex(name));
    auto commit = CommitTypedChoice(name, series);
    if (!commit) return std::nullopt;
    return TypedSelection{series, Catalogue()[series].name, DeriveSelection(std::move(*commit))};
}

}  // namespace chips
