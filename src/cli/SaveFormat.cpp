/*
 * Maps an output path's extension to the save dialog's filter index, and turns an unknown
 * extension into a UsageError that names the calling command.
 */
#include "cli/SaveFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "app/FileDialogs.h"
#include "cli/Args.h"

namespace cli {

int SaveFilterFor(const std::string& path, const std::string& command) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Lower-cased first, so "OUT.HEX" and "out.Hex" choose the same filter as "out.hex".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".bin") return app::kSaveBinaryFilter;
    if (ext == ".hex") return app::kSaveIntelHexFilter;
    if (ext == ".s19" || ext == ".srec" || ext == ".mot") return app::kSaveSRecordFilter;
    throw UsageError(command + ": cannot tell the format of '" + path + "' (use .bin, .hex, .s19, .srec or .mot)");
}

}  // namespace cli
