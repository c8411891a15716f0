#include <memory>

#include "serial/Win32Threads.h"

namespace serial {

namespace {

class Transmitter {
public:
    explicit Transmitter(PortSession& s) : s_(s) {}

    void run() {
        if (!event_.create(true, true)) {
            s_.hangup();
            return;
        }
        record_.hEvent = event_.get();
        RunTransmitter(s_.writes, s_,
                       {.closing = [this] { return s_.closeEvent.signalled(); },
                        .waitForBlocks =
                            [this] {
                                const HANDLE handles[2] = {s_.closeEvent.get(), s_.writeWake.get()};
                                const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
                                if (woke == WAIT_OBJECT_0) return false;
                                if (woke != WAIT_OBJECT_0 + 1) {
                                    s_.hangup();
                                    return false;
                                }
                                return true;
                            },
                        .write = [this](std::vector<uint8_t>& block) { return write(block); }});
    }

private:
    // With both write time-outs 0 a write completes once all its bytes are
    // in the driver's queue; a short one goes on with the rest.
    bool write(std::vector<uint8_t>& block) {
        size_t done = 0;
        while (done < block.size()) {
            const HANDLE e = record_.hEvent;
            record_ = OVERLAPPED{};
            record_.hEvent = e;
            DWORD written = 0;
            const DWORD length = static_cast<DWORD>(block.size() - done);
            if (!WriteFile(s_.port, block.data() + done, length, &written, &record_)) {
                const DWORD error = GetLastError();
                if (error != ERROR_IO_PENDING) {
                    s_.failed(error);
                    return false;
                }
                const HANDLE handles[2] = {s_.closeEvent.get(), record_.hEvent};
                const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
                if (woke != WAIT_OBJECT_0 + 1) {
                    // Closing (or a failed wait): the write is cancelled, and
                    // the block kept while the driver may still hold it.
                    if (!CancelAndWait(s_.port, record_)) held_ = std::move(block);
                    if (woke != WAIT_OBJECT_0) s_.hangup();
                    return false;
                }
                if (!GetOverlappedResult(s_.port, &record_, &written, TRUE)) {
                    s_.failed(GetLastError());
                    return false;
                }
            }
            done += written;
        }
        return true;
    }

public:
    // False while a cancelled write may still be in the driver's hands.
    bool finished() const { return held_.empty(); }

private:
    PortSession& s_;
    EventHandle event_;
    OVERLAPPED record_{};
    std::vector<uint8_t> held_;
};

}  // namespace

std::thread StartWriteThread(PortSession& session) {
    return std::thread([&session] {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
        auto transmitter = std::make_unique<Transmitter>(session);
        transmitter->run();
        // A driver that never gave back a cancelled write keeps its block.
        if (!transmitter->finished()) transmitter.release();
        // What was not written is dropped, so that closing never waits for it.
        PurgeComm(session.port, PURGE_TXABORT | PURGE_TXCLEAR);
        session.writes.discard();
    });
}

}  // namespace serial
