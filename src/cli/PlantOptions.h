#pragma once
// The plant database a command uses: --plant CONNINFO, else the setting
// plant/conninfo. A connection string holding a password is a usage error.
#include <string>

#include "app/Settings.h"
#include "cli/Args.h"

namespace cli {

// The connection string, checked; empty when neither gives one.
std::string PlantConninfo(const Args& args, const app::Settings& settings);

}  // namespace cli
