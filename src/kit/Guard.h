#pragma once
// Every UI entry point (handler, timer tick, posted event) runs through one
// guard: an unexpected error is shown in the error box, the handler is
// abandoned and the program keeps running.
#include <functional>

#include "kit/Ui.h"

namespace kit {

class Guard {
public:
    explicit Guard(Ui& ui) : ui_(ui) {}
    void run(const std::function<void()>& handler) noexcept;

private:
    Ui& ui_;
};

}  // namespace kit
