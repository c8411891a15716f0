#pragma once
// The records command's plant options: `records --plant CONNINFO [filters]`
// answers from the plant database, every station's records; `records
// --plant-status` says how many of the station's records wait to be sent.
#include <span>
#include <string>

#include "cli/Commands.h"

namespace cli {

// Whether the words ask for one of them (then RunPlantRecords answers).
bool AsksPlant(std::span<const std::string> words);
int RunPlantRecords(std::span<const std::string> words, CommandContext& context);

}  // namespace cli
