/*
 * Opens a simulator port as a raw serial line and exchanges bytes with it under time limits. Send
 * writes a whole request, ReadReply reads until one complete frame with its trailer has arrived,
 * ReadFor collects whatever comes in a fixed time, and WaitHangup waits for the far side to close.
 * The descriptor is non-blocking, so every wait goes through poll with the time left to a
 * deadline.
 */
#include "PtyClient.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace simtest {

namespace {

using Clock = std::chrono::steady_clock;

int MillisLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // Negative time left is clamped to 0, because a negative poll timeout would wait forever.
    return static_cast<int>(std::max<long long>(left, 0));
}

// Offset just past the trailer of the first whole frame, or 0.
size_t FrameEnd(const std::vector<uint8_t>& b) {
    const auto open = std::find(b.begin(), b.end(), 0xC0);
    if (open == b.end()) return 0;
    const auto close = std::find(open + 1, b.end(), 0xC0);
    if (close == b.end()) return 0;
    // The trailer is the five bytes after the closing 0xC0: in IdentifyRequest the close is at 4,
    // so the frame ends at 10, its full size. Bytes before the first 0xC0 are skipped.
    const size_t end = static_cast<size_t>(close - b.begin()) + 6;
    return b.size() >= end ? end : 0;
}

}  // namespace

PtyClient::PtyClient(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B1000000);
    cfsetospeed(&tio, B1000000);
    // Raw mode at 1,000,000 baud with two stop bits; CLOCAL ignores the modem control lines.
    tio.c_cflag |= CSTOPB | CLOCAL | CREAD;
    tcsetattr(fd_, TCSANOW, &tio);
    // Flushing drops anything left on the line before this client opened it.
    tcflush(fd_, TCIOFLUSH);
}

PtyClient::~PtyClient() { Close(); }

void PtyClient::Close() {
    if (fd_ >= 0) {
        tcflush(fd_, TCIFLUSH);
        close(fd_);
    }
    fd_ = -1;
}

bool PtyClient::Send(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (done < bytes.size()) {
        const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // On EAGAIN, EINTR or a zero-byte write the loop waits for POLLOUT, and the whole write
        // shares one 3-second limit.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, MillisLeft(end)) <= 0) return false;
    }
    return true;
}

// Reads until done says so, the line is quiet until end, or it fails.
std::vector<uint8_t> PtyClient::ReadUntil(Clock::time_point end,
                                          const std::function<bool(const std::vector<uint8_t>&)>& done) {
    std::vector<uint8_t> bytes;
    // done is asked first on the empty buffer, then after each read; end is a deadline for the
    // whole read, not for each chunk.
    while (!done(bytes)) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, MillisLeft(end)) <= 0) break;
        uint8_t chunk[4096];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

std::vector<uint8_t> PtyClient::ReadReply(std::chrono::milliseconds limit) {
    return ReadUntil(Clock::now() + limit, [](const std::vector<uint8_t>& b) { return FrameEnd(b) != 0; });
}

std::vector<uint8_t> PtyClient::ReadFor(std::chrono::milliseconds time) {
    return ReadUntil(Clock::now() + time, [](const std::vector<uint8_t>&) { return false; });
}

bool PtyClient::WaitHangup(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, MillisLeft(end)) <= 0) return false;
        if (p.revents & (POLLHUP | POLLERR)) return true;
        uint8_t chunk[256];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        // End of file or EIO on read, like POLLHUP or POLLERR, means the other side closed; any
        // other data read is dropped.
        if (n == 0 || (n < 0 && errno == EIO)) return true;
    }
}

std::vector<uint8_t> IdentifyRequest() { return {0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; }

}  // namespace simtest
