/*
 * Turns a menu's shortcut text into a Win32 accelerator. ParseShortcut lower-cases the text and
 * peels off the modifiers before each '+'. KeyOf then maps the last part to a virtual-key code.
 */
#include "winview/Shortcut.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace winview {

namespace {

// Only ASCII letters are lowered, one byte at a time, so multi-byte UTF-8 passes through
// unchanged.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::optional<WORD> KeyOf(const std::string& key) {
    // The virtual-key codes of letters and digits are their upper-case ASCII codes, so "s" gives
    // 'S'.
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
        return static_cast<WORD>(std::toupper(static_cast<unsigned char>(key[0])));
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' && std::isdigit(static_cast<unsigned char>(key[1]))) {
        // stoi reads the leading digits, so "f12" gives 12 and VK_F12. "f0" and "f25" fall outside
        // 1 to 24 and give none.
        const int n = std::stoi(key.substr(1));
        if (n >= 1 && n <= 24) return static_cast<WORD>(VK_F1 + n - 1);
        return std::nullopt;
    }
    struct Named {
        const char* name;
        WORD key;
    };
    static const Named kNamed[] = {
        {"esc", VK_ESCAPE},  {"escape", VK_ESCAPE}, {"del", VK_DELETE},     {"delete", VK_DELETE},
        {"ins", VK_INSERT},  {"insert", VK_INSERT}, {"return", VK_RETURN},  {"enter", VK_RETURN},
        {"space", VK_SPACE}, {"tab", VK_TAB},       {"home", VK_HOME},      {"end", VK_END},
        {"pgup", VK_PRIOR},  {"pgdown", VK_NEXT},   {"backspace", VK_BACK}, {"up", VK_UP},
        {"down", VK_DOWN},   {"left", VK_LEFT},     {"right", VK_RIGHT}};
    // Names must match exactly; the text is already lower case, so "Esc" matches "esc".
    for (const auto& named : kNamed)
        if (key == named.name) return named.key;
    return std::nullopt;
}

}  // namespace

std::optional<ACCEL> ParseShortcut(std::string_view text, WORD command) {
    std::string rest = Lower(text);
    if (rest.empty()) return std::nullopt;
    ACCEL accel{};
    // FVIRTKEY is always set, so the key is read as a virtual-key code, not a character.
    accel.fVirt = FVIRTKEY;
    accel.cmd = command;
    // Modifiers first, the key last ("ctrl+shift+s").
    for (;;) {
        const size_t plus = rest.find('+');
        // A '+' with nothing after it ends the loop, so "ctrl+" is handed whole to KeyOf and fails
        // there.
        if (plus == std::string::npos || plus + 1 >= rest.size()) break;
        const std::string modifier = rest.substr(0, plus);
        if (modifier == "ctrl")
            accel.fVirt |= FCONTROL;
        else if (modifier == "shift")
            accel.fVirt |= FSHIFT;
        else if (modifier == "alt")
            accel.fVirt |= FALT;
        else
            return std::nullopt;
        rest = rest.substr(plus + 1);
    }
    const auto key = KeyOf(rest);
    if (!key) return std::nullopt;
    accel.key = *key;
    return accel;
}

}  // namespace winview
