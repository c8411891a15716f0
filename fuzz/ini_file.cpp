// The settings files' INI reader on arbitrary bytes: must report or read,
// never crash, and its typed readings must hold on whatever it kept.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kit/Ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kit::IniDocument document = kit::ParseIni(text, "fuzz.ini");
    for (const kit::IniEntry& entry : document.entries) {
        kit::IniBool(document, entry);
        kit::IniInteger(document, entry, -1000, 1000);
    }
    std::string error;
    kit::FormatIni(document.entries, error);
    return 0;
}
