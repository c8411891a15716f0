#pragma once
// The front-end's end of a simulated unit's port, for tests: opens the
// link like a serial port (raw, purged) and reads with time limits.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace simtest {

class PtyClient {
public:
    explicit PtyClient(const std::string& path);
    ~PtyClient();
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    bool Send(const std::vector<uint8_t>& bytes);
    // Reads until a whole frame and its five trailing bytes are in, or the
    // time is up; returns everything read.
    std::vector<uint8_t> ReadReply(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
    // Reads whatever arrives within the time.
    std::vector<uint8_t> ReadFor(std::chrono::milliseconds time);
    // True when the other side hangs up within the time.
    bool WaitHangup(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

private:
    std::vector<uint8_t> ReadUntil(std::chrono::steady_clock::time_point end,
                                   const std::function<bool(const std::vector<uint8_t>&)>& done);

    int fd_ = -1;
};

// The identification request, a raw frame.
std::vector<uint8_t> IdentifyRequest();

}  // namespace simtest
