/*
 * Writes the demo's firmware file only when nothing is at the path yet. It builds the sample image
 * of the given version and writes it to a uniquely named temporary file beside the path. It then
 * links that temporary file to the final name, so the name only ever appears over a complete,
 * synced file.
 */
#include "demo/DemoFirmware.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "firmware/FirmwareWriter.h"
#include "sim/SampleFirmware.h"

namespace demo {

namespace {

// Reads errno at the call, so the caller must restore errno to the failing call's value first.
FirmwareResult Failure(const std::string& what) {
    return {FirmwareOutcome::Failed, what + ": " + std::strerror(errno)};
}

// A write that returns 0 counts as a failure rather than looping forever; fsync makes the bytes
// durable before the link gives them their name.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return fsync(fd) == 0;
}

}  // namespace

FirmwareResult WriteFirmwareIfAbsent(const std::string& path, const std::string& version) {
    struct stat st {};
    // lstat does not follow links, so any entry at the path, even a dangling symbolic link, counts
    // as already there.
    if (lstat(path.c_str(), &st) == 0) return {FirmwareOutcome::AlreadyThere, {}};

    std::vector<uint8_t> bytes;
    try {
        bytes = firmware::BuildFirmwareFile(sim::MakeSampleFirmware(version, sim::kDefaultFirmwareEnd));
    } catch (const std::invalid_argument& e) {
        return {FirmwareOutcome::Failed, e.what()};
    }

    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the six X characters and creates the file 0600, hence the fchmod to 0644
    // below.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Failure("cannot create " + temporary);
    const bool wrote = fchmod(fd, 0644) == 0 && WriteAll(fd, bytes);
    // close can change errno, so the write's errno is kept for the message.
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!wrote || !closed) {
        if (!wrote) errno = writeErrno;
        const FirmwareResult failed = Failure("cannot write " + temporary);
        unlink(temporary.c_str());
        return failed;
    }
    // link() refuses an existing name, so a file that appeared meanwhile stays as it is.
    const int linked = link(temporary.c_str(), path.c_str());
    const int linkErrno = errno;
    // The temporary name is removed in every case; after a successful link the file lives on under
    // path.
    unlink(temporary.c_str());
    if (linked == 0) return {FirmwareOutcome::Written, {}};
    if (linkErrno == EEXIST) return {FirmwareOutcome::AlreadyThere, {}};
    errno = linkErrno;
    return Failure("cannot create " + path);
}

}  // namespace demo
