#pragma once
// Choosing a chip by name, as the selection form's OK does: the name is
// committed with the chosen series' code and the position of the type the
// series' list has selected (the name's own item when the list holds it,
// else its first).
#include <cstddef>
#include <optional>
#include <string_view>

#include "chips/ChipSettings.h"

namespace chips {

// Where the series' list holds name, or 0 (its first type) when it does not.
size_t TypePositionIn(size_t seriesIndex, std::string_view name);

// The commit of name in the series at seriesIndex; nothing when that is no
// series.
std::optional<ChipCommit> CommitTypedChoice(std::string_view name, size_t seriesIndex);

// The command line's `chip NAME [--series INDEX]`: NAME committed (series by
// default the one listing NAME, else 0) and everything the choice derives.
// Nothing when INDEX is not a series.
struct TypedSelection {
    size_t seriesIndex = 0;
    std::string_view seriesName;
    SelectionOutcome outcome;
};
std::optional<TypedSelection> SelectTypedName(std::string_view name, std::optional<size_t> seriesIndex = {});

}  // namespace chips
