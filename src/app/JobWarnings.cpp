/*
 * Holds one text per warning source and calls the listeners only when the shown text, the first
 * non-empty slot in source order, really changes.
 */
#include "app/JobWarnings.h"

namespace app {

void JobWarnings::Set(WarningSource source, std::string text) {
    std::string& slot = texts_[Index(source)];
    if (slot == text) return;
    // Copied, because Shown() returns a reference into texts_, which the next line may overwrite.
    const std::string before = Shown();
    slot = std::move(text);
    const std::string& after = Shown();
    if (after == before) return;
    for (const Listener& listener : listeners_) listener(after);
}

const std::string& JobWarnings::Shown() const {
    for (const std::string& text : texts_)
        if (!text.empty()) return text;
    static const std::string kNone;
    return kNone;
}

}  // namespace app
