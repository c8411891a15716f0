#pragma once
// The simulator executable: serves units until it is ended, or writes a
// firmware file (make-firmware).
namespace sim {

int SimulatorMain(int argc, const char* const* argv);

}  // namespace sim
