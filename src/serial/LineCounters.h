#pragma once
// Line errors and modem-line changes from the driver's interrupt counters
// (TIOCGICOUNT). Safer than in-band marking, which doubles 0xFF bytes.
// Pseudo-terminals have no counters: then nothing is ever reported.
#include <cstdint>

namespace serial {

class LineCounters {
public:
    explicit LineCounters(int fd);
    bool available() const { return available_; }

    struct Change {
        uint32_t errors = 0;  // CE_* flags; 0 when no line error occurred
        uint32_t modem = 0;   // MODEM_EVENT_* bits
        bool failed = false;  // the device stopped answering
    };
    // What changed since the previous sample.
    Change sample();

private:
    struct Counts {
        int rng = 0, dcd = 0, frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
    };
    bool read(Counts& counts) const;

    int fd_;
    bool available_ = false;
    Counts last_;
};

}  // namespace serial
