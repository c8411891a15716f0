#include <algorithm>
#include <array>
#include <memory>

#include "serial/Win32Threads.h"

namespace serial {

namespace {

constexpr DWORD kCommEvents = EV_RLSD | EV_ERR | EV_RING;

// An overlapped operation whose record and buffer must outlive it: an
// operation still pending when the thread ends is cancelled and waited for,
// so the driver never writes into memory that is gone.
struct Overlapped {
    OVERLAPPED record{};
    EventHandle event;
    bool pending = false;

    bool create() {
        if (!event.create(true, true)) return false;
        record.hEvent = event.get();
        return true;
    }
    void reset() {
        const HANDLE e = record.hEvent;
        record = OVERLAPPED{};
        record.hEvent = e;
    }
    // False when the driver still holds the operation.
    bool abandon(HANDLE port) {
        if (!pending) return true;
        pending = !CancelAndWait(port, record);
        return !pending;
    }
};

class Receiver {
public:
    explicit Receiver(PortSession& s) : s_(s) {}

    void run() {
        if (!read_.create() || !wait_.create()) {
            s_.hangup();
            return;
        }
        // Some drivers know no comm events (Wine on a pseudo-terminal, for
        // one): then line errors are looked for after each read instead.
        if (SetCommMask(s_.port, kCommEvents)) {
            events_ = armWait();
            if (!events_ && !noEvents_) return finish();
            events_ = !noEvents_;
        }
        if (!startRead()) return finish();
        // In this order of priority: a line error is posted before the
        // bytes that came with it.
        const HANDLE withEvents[3] = {s_.closeEvent.get(), wait_.event.get(), read_.event.get()};
        const HANDLE readsOnly[2] = {s_.closeEvent.get(), read_.event.get()};
        const DWORD readWoke = WAIT_OBJECT_0 + (events_ ? 2 : 1);
        for (;;) {
            const DWORD woke = events_ ? WaitForMultipleObjects(3, withEvents, FALSE, INFINITE)
                                       : WaitForMultipleObjects(2, readsOnly, FALSE, INFINITE);
            if (woke == WAIT_OBJECT_0) break;
            if (woke == readWoke) {
                read_.pending = false;
                DWORD count = 0;
                if (!GetOverlappedResult(s_.port, &read_.record, &count, FALSE)) {
                    s_.failed(GetLastError());
                    break;
                }
                if (!events_ && !checkLineErrors()) break;
                if (!deliver(count) || !startRead()) break;
            } else if (events_ && woke == WAIT_OBJECT_0 + 1) {
                wait_.pending = false;
                DWORD ignored = 0;
                if (!GetOverlappedResult(s_.port, &wait_.record, &ignored, FALSE)) {
                    s_.failed(GetLastError());
                    break;
                }
                if (!handleEvent() || !armWait()) break;
            } else {
                s_.hangup();
                break;
            }
        }
        finish();
    }

private:
public:
    // True when no operation is left pending and the receiver may go.
    bool finished() const { return !read_.pending && !wait_.pending; }

private:
    void finish() {
        PurgeComm(s_.port, PURGE_RXABORT | PURGE_RXCLEAR);
        read_.abandon(s_.port);
        wait_.abandon(s_.port);
    }

    // Starts reads until one is pending; reads that complete at once are
    // delivered on the spot.
    bool startRead() {
        for (;;) {
            if (s_.closeEvent.signalled()) return false;
            read_.reset();
            DWORD count = 0;
            if (ReadFile(s_.port, buffer_.data(), kWin32ReadChunkSize, &count, &read_.record)) {
                if (!events_ && !checkLineErrors()) return false;
                if (!deliver(count)) return false;
                continue;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_IO_PENDING) {
                read_.pending = true;
                return true;
            }
            s_.failed(error);
            return false;
        }
    }

    bool armWait() {
        for (;;) {
            if (s_.closeEvent.signalled()) return false;
            wait_.reset();
            mask_ = 0;
            if (WaitCommEvent(s_.port, &mask_, &wait_.record)) {
                if (!handleEvent()) return false;
                continue;
            }
            const DWORD error = GetLastError();
            if (error == ERROR_IO_PENDING) {
                wait_.pending = true;
                first_ = false;
                return true;
            }
            // Not armed the first time: the driver has no comm events.
            if (first_) {
                first_ = false;
                noEvents_ = true;
                return false;
            }
            s_.failed(error);
            return false;
        }
    }

    bool handleEvent() {
        first_ = false;
        bool handled = false;
        if (mask_ & EV_ERR) {
            if (!checkLineErrors()) return false;
            handled = true;
        }
        uint32_t modem = 0;
        if (mask_ & EV_RLSD) modem |= MODEM_EVENT_RLSD;
        if (mask_ & EV_RING) modem |= MODEM_EVENT_RING;
        if (modem) {
            if (!s_.notify(MSG_COMM_MODEM, modem)) {
                s_.hangup();
                return false;
            }
            handled = true;
        }
        // An empty mask: the driver ended the wait because the port is going.
        if (!handled) s_.hangup();
        return handled;
    }

    // Reads and clears the line errors and posts them; false when the
    // thread must end.
    bool checkLineErrors() {
        DWORD errors = 0;
        if (!ClearCommError(s_.port, &errors, nullptr)) {
            s_.failed(GetLastError());
            return false;
        }
        if (errors && !s_.notify(MSG_COMM_ERROR, errors)) {
            s_.hangup();
            return false;
        }
        return true;
    }

    // A read of 0 bytes (an aborted one) delivers nothing. A unit that sends
    // faster than the UI thread handles is held back by the line rather
    // than growing the event queue; closing meanwhile ends the thread.
    bool deliver(DWORD count) {
        if (count == 0) return true;
        while (s_.queuedChunks->load() >= kWin32MaxQueuedChunks)
            if (WaitForSingleObject(s_.closeEvent.get(), 2) == WAIT_OBJECT_0) return false;
        return s_.deliver(buffer_.data(), count);
    }

    PortSession& s_;
    Overlapped read_, wait_;
    DWORD mask_ = 0;
    bool events_ = false;    // the comm-event wait is in use
    bool first_ = true;      // no comm-event wait has been armed yet
    bool noEvents_ = false;  // the driver refused the first one
    std::array<uint8_t, kWin32ReadChunkSize> buffer_{};
};

}  // namespace

bool CancelAndWait(HANDLE port, OVERLAPPED& record) {
    CancelIoEx(port, &record);
    DWORD ignored = 0;
    if (GetOverlappedResultEx(port, &record, &ignored, 2000, FALSE)) return true;
    return GetLastError() != WAIT_TIMEOUT && GetLastError() != WAIT_IO_COMPLETION;
}

std::thread StartReadThread(PortSession& session) {
    return std::thread([&session] {
        // The highest level below time-critical: a byte comes every 11 us.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        auto receiver = std::make_unique<Receiver>(session);
        receiver->run();
        // A driver that never gave back a cancelled read keeps its buffer.
        if (!receiver->finished()) receiver.release();
    });
}

}  // namespace serial
