#pragma once
// A serial port wired to a simulated unit in this process (sim::InProcessUnits)
// instead of a device: what the program writes goes to the unit's line, and
// the unit's replies come back as a real port's do: posted to the UI
// thread's event queue in chunks that end after the programmer ports' quiet
// time (or at a frame's end, with SetReplyOnDelimiter), each with the time
// its last bytes came, then line errors and the hang-up. A receive thread of
// its own cuts the chunks; nothing of the program runs on the units' thread.
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/PortSource.h"
#include "kit/EventQueue.h"
#include "serial/Port.h"
#include "sim/InProcessUnits.h"

namespace demo {

class InProcessPort : public serial::Port {
public:
    InProcessPort(kit::EventQueue& events, sim::InProcessUnits& units);
    // Closes the port if the owner has not.
    ~InProcessPort() override;
    InProcessPort(const InProcessPort&) = delete;
    InProcessPort& operator=(const InProcessPort&) = delete;

    const std::string& CommName() const override { return commName_; }
    void SetCommName(const std::string& name) override { commName_ = name; }
    void OpenPort() override;
    void ClosePort() override;
    bool IsOpen() const override { return session_ != nullptr; }
    bool SendData(const uint8_t* data, uint16_t length) override;
    void SetReplyOnDelimiter(bool on) override { replyOnDelimiter_ = on; }

    struct Session;  // the receive side, shared with the units' thread

private:
    void Handle(uint64_t connection, const serial::Notification& n);

    kit::EventQueue& events_;
    sim::InProcessUnits& units_;
    std::string commName_;
    bool replyOnDelimiter_ = false;
    // Events hold it weakly: once the port is gone they find it expired.
    std::shared_ptr<InProcessPort*> self_;
    uint64_t connection_ = 0;  // counts the opens; a queued event of an earlier one is dropped
    std::shared_ptr<Session> session_;
    std::thread reader_;
};

// The form's ports on the in-process units: the scan lists the free units'
// ports, the hot-plug watch the plugged ones.
app::PortSource InProcessPorts(kit::EventQueue& events, sim::InProcessUnits& units);

}  // namespace demo
