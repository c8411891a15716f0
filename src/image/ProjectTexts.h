#pragma once
// The fixed texts of saving and loading project files: message boxes, log
// lines and the two file dialogs.
#include <string>

namespace image {

inline constexpr const char* kProjectOpenSuccess = "Project File Open Success!";
inline constexpr const char* kProjectNotValid = "Not Valid Brelko Project File";
inline constexpr const char* kProjectCorrupted = "Project File Data Has Been Corrupted!";

// Message box and log line after a save: "Created Project File : " + path.
inline std::string ProjectCreatedText(const std::string& path) { return "Created Project File : " + path; }
// Log line before a load: the path in quotes, then the caller appends the
// current date in the short date format.
inline std::string ProjectLoadText(const std::string& path) {
    return "Load Brelko Project file of \"" + path + "\" at ";
}

inline constexpr const char* kSaveDialogPrjTitle = "Save to Rombex200xx Project File";
inline constexpr const char* kSaveDialogPrjFilter = "Verizazi Project File(*.pbkj)|*.pbk";
inline constexpr const char* kOpenDialogPrjTitle = "Open Rombex200xx Project File";
inline constexpr const char* kOpenDialogPrjFilter = "Verizazi Project Files(*.pbk)|*.pbk";
inline constexpr const char* kProjectDefaultExt = "*.PBK";

}  // namespace image
