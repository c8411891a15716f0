#pragma once
// The serial scheme file a job carries beside its project file: NAME.PBS
// beside NAME.PBK (the project file's layout stays as other tools read
// it). A small versioned UTF-8 text, one "key = value" a line:
//
//   rombexzoz-serial-scheme 1
//   project-sha256 = <64 hex digits: the SHA-256 of the .PBK's bytes>
//   on = yes|no                 "允许联机序列号"
//   series = NAME               empty: the job's name
//   address = 0x08001FF0
//   byte-order = big|little
//   step = 1
//   starts = 0x00001000         one start, or four separated by commas
//   last = 0x00001FFF           empty: none
//   list = FILE                 empty: numbers, not a list
//   secret = yes|no
//   plant = yes|no
//
// Every key once, in any order; blank lines are allowed. A file with
// another first line, an unknown or repeated key, a missing key or a value
// that does not read is damaged, and so is one whose hash is not that of
// the project file beside it: such a job is refused, never run without
// its scheme.
#include <optional>
#include <string>
#include <string_view>

#include "ledger/Scheme.h"

namespace ledger {

inline constexpr const char* kSchemeFileHeader = "rombexzoz-serial-scheme 1";
inline constexpr const char* kSchemeFileExtension = ".PBS";
inline constexpr size_t kMaxSchemeFileBytes = 16 * 1024;

struct SchemeFile {
    Scheme Definition;
    std::string ProjectSha256;  // lower-case hex
};

// The scheme file's path for a project file: the same folder and base name,
// the extension .PBS (.pbs when the project's extension is lower-case .pbk).
std::string SchemeFilePathFor(const std::string& projectPath);

// The file's text; an error when a field cannot be written so that it reads
// back (a name holding a line break or another control character).
std::optional<std::string> SchemeFileText(const SchemeFile& file, std::string& text);

// The file's contents, or why it is damaged (error).
std::optional<SchemeFile> ParseSchemeFile(std::string_view text, std::string& error);

// What lies beside a project file.
struct SchemeBeside {
    enum class Kind { Missing, Ok, Refused };
    Kind State = Kind::Missing;
    std::string Path;     // the scheme file's
    Scheme Definition;    // Ok: the job's scheme
    std::string Message;  // Missing: the log line; Refused: why, naming the file
};

// Reads the scheme file of the project file whose bytes hash to
// projectSha256 (lower-case hex).
SchemeBeside ReadSchemeBeside(const std::string& projectPath, const std::string& projectSha256);

// Writes the scheme file beside the project file, atomically; an error text
// naming the file, or nothing.
std::optional<std::string> WriteSchemeBeside(const std::string& projectPath, const SchemeFile& file);

}  // namespace ledger
