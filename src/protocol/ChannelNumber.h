#pragma once
// The number of a programmer channel, 1..4: the digit in the channel's
// messages and the suffix of its controls (PortComm1, Gauge1, SNEdit1). A
// type of its own, made only from a checked int, so that a 0-based index
// (the simulator counts its units from 0) cannot be taken for a channel.
#include <array>
#include <compare>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace protocol {

inline constexpr int kChannelCount = 4;

class ChannelNumber {
public:
    // Throws std::out_of_range outside 1..kChannelCount.
    constexpr explicit ChannelNumber(int number) : number_(number) {
        if (number < 1 || number > kChannelCount)
            throw std::out_of_range("channel number " + std::to_string(number) + " is not 1.." +
                                    std::to_string(kChannelCount));
    }
    constexpr int Value() const { return number_; }
    // The position in tables that hold one entry per channel.
    constexpr size_t Index() const { return static_cast<size_t>(number_ - 1); }
    std::string Text() const { return std::to_string(number_); }
    friend constexpr auto operator<=>(ChannelNumber, ChannelNumber) = default;

private:
    int number_;
};

// Channels 1..4 in order, for loops that name each one.
inline constexpr std::array<ChannelNumber, kChannelCount> kAllChannels = {ChannelNumber(1), ChannelNumber(2),
                                                                          ChannelNumber(3), ChannelNumber(4)};

}  // namespace protocol
