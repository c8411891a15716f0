#pragma once
// An in-memory port: records what was sent and delivers chosen bytes to the
// event handlers directly, so reply handling can be tested frame by frame.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/Port.h"

namespace testing_support {

class MemoryPort : public serial::Port {
public:
    const std::string& CommName() const override { return name_; }
    void SetCommName(const std::string& name) override { name_ = name; }
    void OpenPort() override {
        if (open_) throw serial::ECommsError("This serial port already opened");
        if (failOpen) throw serial::ECommsError("Error opening serial port:" + name_);
        open_ = true;
        ++opens;
    }
    void ClosePort() override {
        if (open_) ++closes;
        open_ = false;
    }
    bool IsOpen() const override { return open_; }
    bool SendData(const uint8_t* data, uint16_t length) override {
        if (!open_ || length == 0) return false;
        sent.emplace_back(data, data + length);
        return true;
    }

    // Delivers bytes as one received chunk (with the trailing 0 byte), read
    // now or at the given time.
    void Deliver(const std::vector<uint8_t>& bytes, serial::Stamp readAt = std::chrono::steady_clock::now()) {
        receivedAt_ = readAt;
        std::vector<uint8_t> block(bytes);
        block.push_back(0);
        if (OnReceiveData) OnReceiveData(block.data(), static_cast<uint16_t>(bytes.size()));
    }
    void Hangup() {
        if (OnRequestHangup) OnRequestHangup();
    }

    std::vector<std::vector<uint8_t>> sent;
    bool failOpen = false;
    int opens = 0;
    int closes = 0;

private:
    std::string name_ = "COM2";
    bool open_ = false;
};

}  // namespace testing_support
