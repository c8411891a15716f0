// The channel number and the channel object.
#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>
#include <vector>

#include "protocol/Channel.h"
#include "support/MemoryPort.h"

namespace {

using protocol::ChannelNumber;

// Only 1 to 4 construct; 0, 5, -1 and 255 throw std::out_of_range. For each valid n, Index is n
// minus one, so channel 3 addresses slot 2 of a zero-based array, and Text is the plain decimal
// digit.
TEST(ChannelNumber, OnlyOneToFour) {
    for (int bad : {0, 5, -1, 255}) EXPECT_THROW(ChannelNumber{bad}, std::out_of_range) << bad;
    for (int n = 1; n <= 4; ++n) {
        const ChannelNumber number(n);
        EXPECT_EQ(number.Value(), n);
        EXPECT_EQ(number.Index(), static_cast<size_t>(n - 1));
        EXPECT_EQ(number.Text(), std::to_string(n));
    }
    // A plain int never turns into a channel by itself.
    static_assert(!std::is_convertible_v<int, ChannelNumber>);
    // The conversion back is explicit too, so the number must be read through Value() or Index().
    static_assert(!std::is_convertible_v<ChannelNumber, int>);
}

// Channels are added in kAllChannels order, iteration yields them as 1, 2, 3, 4, and operator[]
// finds a channel by its number rather than by position.
TEST(Channels, IndexedByNumberAndVisitedInOrder) {
    protocol::Channels channels;
    for (ChannelNumber n : protocol::kAllChannels)
        channels.Add(std::make_unique<protocol::Channel>(n, std::make_unique<testing_support::MemoryPort>()));
    std::vector<int> visited;
    for (protocol::Channel& ch : channels) visited.push_back(ch.Number.Value());
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(channels[ChannelNumber(3)].Number, ChannelNumber(3));

    protocol::Channel& ch = channels[ChannelNumber(2)];
    // Send refuses while the owned port is closed; once that same port is opened, the identical
    // one-byte send succeeds.
    EXPECT_FALSE(ch.PortOpen());
    EXPECT_FALSE(ch.Send(reinterpret_cast<const uint8_t*>("x"), 1));
    ch.Port()->OpenPort();
    EXPECT_TRUE(ch.Send(reinterpret_cast<const uint8_t*>("x"), 1));
    ch.Op.ChannelBusy = true;
    ch.Op.TimeoutTicks = 9;
    ch.ChannelOnline = true;
    ch.Link.RxCount = 5;
    // ClearState resets the busy flag, the time-out count, the online flag and the link's receive
    // count in one call, and each is checked afterwards.
    ch.ClearState();
    EXPECT_FALSE(ch.Op.ChannelBusy);
    EXPECT_EQ(ch.Op.TimeoutTicks, 0);
    EXPECT_FALSE(ch.ChannelOnline);
    EXPECT_EQ(ch.Link.RxCount, 0);
}

}  // namespace
