#pragma once
// One pseudo-terminal pair published under a link name, as a unit's USB
// serial port. The simulator keeps the master; it also holds the slave open
// itself, so the line survives the front-end closing and reopening the port.
// Packet mode is on: the front-end's purges arrive as status bytes.
#include <filesystem>
#include <string>

namespace sim {

class PtyEndpoint {
public:
    // Throws std::runtime_error when the pair or the link cannot be made.
    explicit PtyEndpoint(std::filesystem::path link);
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    int Master() const { return master_; }

private:
    void Close();

    std::filesystem::path link_;
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
    bool linked_ = false;
};

}  // namespace sim
