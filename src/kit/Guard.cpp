/*
 * Runs the handler and sends any exception's message, or "Unknown error", to the error box; a
 * throw from showError is swallowed, since escaping noexcept would terminate.
 */
#include "kit/Guard.h"

#include <exception>

namespace kit {

void Guard::run(const std::function<void()>& handler) noexcept {
    try {
        handler();
        return;
    } catch (const std::exception& e) {
        try {
            ui_.showError(e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            ui_.showError("Unknown error");
        } catch (...) {
        }
    }
}

}  // namespace kit
