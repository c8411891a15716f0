#pragma once
// The log texts of the read-back commands; channel is 1..4.
#include <string>

namespace readback {

inline const char kFlashReadDoneText[] = "芯片 ：Main Flash读取成功!";  // no channel number

inline std::string ReadMemoryStartText(int channel) {
    return "芯片" + std::to_string(channel) + " ：开始读取芯片数据......";
}
inline std::string ReadChipIdStartText(int channel) { return "芯片" + std::to_string(channel) + " ：读取芯片......"; }
inline std::string ReadOtpStartText(int channel) {
    return "芯片" + std::to_string(channel) + " ：读取芯片OTP数据......";
}
inline std::string OtpReadDoneText(int channel) { return "芯片" + std::to_string(channel) + " ：OTP数据读取成功!"; }

}  // namespace readback
