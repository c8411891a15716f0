/*
 * Checks the texts the protocol gives a unit's result. ResultMessage picks a prefix by operation
 * state and a wording by result code. TimeoutMessage does the same for an operation that timed
 * out. ReportResult logs the text behind the clock's time and beeps when the code is a success.
 */
#include "protocol/ResultText.h"

#include <gtest/gtest.h>

#include "protocol/ChannelEngine.h"
#include "protocol/OperationState.h"
#include "support/ControlEvents.h"

namespace {

using protocol::StateDownload;
using protocol::StateVerify;

TEST(ResultText, MessagesByChannelStateAndCode) {
    struct Case {
        int channel;
        uint8_t code;
        uint8_t state;
        const char* message;
    };
    // 0x00 and 0x06 are successes. A code without its own text prints its decimal value behind a
    // 0, then its hex, so 0x99 gives 0153 and 0x20 gives 032.
    const Case cases[] = {
        {1, 0x99, StateVerify, "芯片1 ：操作失败！错误代码: 0153(0x99)！"},
        {1, 0x2A, StateDownload, "编程器1  ：数据包错误！"},
        {2, 0x23, StateDownload, "编程器2  ：数据包校验错误！"},
        {3, 0x2C, StateDownload, "编程器3 ：Flash Memory错误！"},
        {4, 0x0B, StateDownload, "编程器4 ：芯片没有响应！"},
        {3, 0x06, protocol::StateBlankCheck, "芯片3 ：操作成功！"},
        {4, 0x00, StateVerify, "芯片4 ：操作成功！"},
        {2, 0x20, StateVerify, "芯片2 ：操作失败！错误代码: 032(0x20)！"},
        {1, 0xAB, StateVerify, "芯片1 ：操作失败！错误代码: 0171(0xAB)！"},
        {1, 0x31, StateVerify, "芯片1 ：数据校验错误！"},
        {1, 0x47, StateVerify, "芯片1 ：写序列好数据错误！"},
        {1, 0x51, StateVerify, "芯片1 ：Flash的大小与芯片不匹配"},
        {1, 0x4F, protocol::StateWriteOption, "芯片1 ：写Option Byte出错！"},
        {1, 0xE0, protocol::StateIdle, "芯片1 ：串口通讯错误！"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(protocol::ResultMessage(c.channel, c.code, c.state), c.message) << int(c.code);
}

TEST(ResultText, TimeoutMessages) {
    EXPECT_EQ(protocol::TimeoutMessage(1, StateDownload), "编程器 1 ：操作超时！");
    EXPECT_EQ(protocol::TimeoutMessage(3, StateVerify), "芯片 3 ：操作超时！");
}

TEST(ReportResult, LogsAndBeepsOnlyOnSuccess) {
    testing_support::ControlEvents l;
    l.clock.time = "10:15:02";
    // In verify state, 0x0B takes the chip prefix, where in download state it took the
    // programmer's. Only codes 6 and 0 beep.
    protocol::ReportResult(l, protocol::ChannelNumber(2), 0x0B, StateVerify);
    EXPECT_EQ(l.ui.beeps, 0);
    protocol::ReportResult(l, protocol::ChannelNumber(3), 6, protocol::StateProgram);
    EXPECT_EQ(l.ui.beeps, 1);
    protocol::ReportResult(l, protocol::ChannelNumber(1), 0, StateDownload);
    EXPECT_EQ(l.ui.beeps, 2);
    EXPECT_EQ(l.memo.lines(),
              (std::vector<std::string>{"> 10:15:02 芯片2 ：芯片没有响应！", "> 10:15:02 芯片3 ：操作成功！",
                                        "> 10:15:02 编程器1  ：操作成功！"}));
}

}  // namespace
