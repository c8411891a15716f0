// rombexzoz-sim: simulated programmer units on pseudo-terminals.
#include "sim/SimulatorMain.h"

int main(int argc, char** argv) { return sim::SimulatorMain(argc, argv); }
