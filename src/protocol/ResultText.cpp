/*
 * Maps a unit or link result code to its message text, then prefixes it with the unit or the chip
 * of a channel, depending on whether the state is the download state.
 */
#include "protocol/ResultText.h"

#include <cstdio>

#include "protocol/OperationState.h"

namespace protocol {

namespace {

struct CodeText {
    uint8_t code;
    const char* text;
};

// Searched front to back, and the first match wins. Both 0x00 and 0x06 read as success.
constexpr CodeText kCodeTexts[] = {
    {0x00, "操作成功！"},
    {0x06, "操作成功！"},
    {0x0B, "芯片没有响应！"},
    {0x10, "芯片已被写保护！"},
    {0x13, "芯片已被读保护！"},
    {0x23, "数据包校验错误！"},
    {0x25, "不认识的命令！"},
    {0x2A, "数据包错误！"},
    {0x2C, "Flash Memory错误！"},
    {0x2D, "写EEP/OTP数据错误！"},
    {0x31, "数据校验错误！"},
    {0x34, "芯片校验和不正确！"},
    {0x36, "芯片类型不正确！"},
    {0x38, "芯片厂家型号不正确！"},
    {0x40, "命令执行超时！"},
    {0x45, "命令执行错误！"},
    {0x47, "写序列好数据错误！"},
    {0x4F, "写Option Byte出错！"},
    {0x51, "Flash的大小与芯片不匹配"},
    {0x55, "地址空间超出芯片范围！"},
    {0x60, "初始化编程接口错误！"},
    {0x84, "芯片未擦除！"},
    {0xE0, "串口通讯错误！"},
};

std::string Prefixed(int channel, uint8_t state, const std::string& text) {
    if (state != StateDownload) return "芯片" + std::to_string(channel) + " ：" + text;
    // The unit's messages of channels 1 and 2 carry two spaces before the colon.
    const char* gap = (channel == 1 || channel == 2) ? "  " : " ";
    return "编程器" + std::to_string(channel) + gap + "：" + text;
}

}  // namespace

std::string ResultText(uint8_t code) {
    for (const CodeText& entry : kCodeTexts)
        if (entry.code == code) return entry.text;
    char buffer[64];
    // An unlisted code shows in decimal with a leading zero and then in hex; code 7 gives
    // "07(0x07)".
    std::snprintf(buffer, sizeof buffer, "操作失败！错误代码: 0%d(0x%02X)！", code, code);
    return buffer;
}

std::string ResultMessage(int channel, uint8_t code, uint8_t state) {
    return Prefixed(channel, state, ResultText(code));
}

// The label is chosen by state as in Prefixed, but with a space before the number and no two-space
// gap.
std::string TimeoutMessage(int channel, uint8_t state) {
    const char* who = state == StateDownload ? "编程器 " : "芯片 ";
    return who + std::to_string(channel) + " ：操作超时！";
}

}  // namespace protocol
