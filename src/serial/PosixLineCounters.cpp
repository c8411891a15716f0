/*
 * Turns the driver's interrupt counters into error flags and modem bits by comparing each sample
 * with the previous one. The constructor takes the first sample as the baseline and decides once
 * whether counters exist; sample then reports only what moved since.
 */
#include "serial/LineCounters.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include "serial/CommTypes.h"

namespace serial {

LineCounters::LineCounters(int fd) : fd_(fd) { available_ = read(last_); }

bool LineCounters::read(Counts& counts) const {
    struct serial_icounter_struct c {};
    if (ioctl(fd_, TIOCGICOUNT, &c) != 0) return false;
    counts = {c.rng, c.dcd, c.frame, c.overrun, c.parity, c.brk, c.buf_overrun};
    return true;
}

LineCounters::Change LineCounters::sample() {
    Change change;
    if (!available_) return change;
    Counts now;
    // last_ is kept, so a later successful read compares against the last good sample.
    if (!read(now)) {
        change.failed = true;
        return change;
    }
    // A break alone is no error; it is reported along with one.
    uint32_t errors = 0;
    // Counters are compared for change, not amount: frame 3 then 5 gives one CE_FRAME however many
    // errors occurred.
    if (now.frame != last_.frame) errors |= CE_FRAME;
    if (now.overrun != last_.overrun) errors |= CE_OVERRUN;
    if (now.parity != last_.parity) errors |= CE_RXPARITY;
    if (now.bufOverrun != last_.bufOverrun) errors |= CE_RXOVER;
    if (errors && now.brk != last_.brk) errors |= CE_BREAK;
    change.errors = errors;
    if (now.dcd != last_.dcd) change.modem |= MODEM_EVENT_RLSD;
    if (now.rng != last_.rng) change.modem |= MODEM_EVENT_RING;
    // Each change is therefore reported once.
    last_ = now;
    return change;
}

}  // namespace serial
