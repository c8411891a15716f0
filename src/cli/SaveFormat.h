#pragma once
// The save dialog's filter index for an output file, by its extension:
// .bin binary, .hex Intel HEX, .s19/.srec/.mot S-record.
#include <string>

namespace cli {

// Throws UsageError for any other extension; command names the command in
// the message ("image convert", "read-memory").
int SaveFilterFor(const std::string& path, const std::string& command);

}  // namespace cli
