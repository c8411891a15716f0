/*
 * Holds one delay per operation: all zero by default, the real unit's delays from RealUnit, and
 * single overrides from parse. The kOperations table gives each position its name and its
 * real-unit time, and times_ is indexed by the same position.
 */
#include "sim/DeviceTimes.h"

#include "kit/IntText.h"

namespace sim {

namespace {

struct OperationInfo {
    const char* name;
    int realMs;
};

constexpr OperationInfo kOperations[kOperationCount] = {
    {"ident", 1},        {"ramcode", 10},   {"config", 5},   {"block", 8},   {"firmware", 30},
    {"erase", 120},      {"blank", 25},     {"program", 40}, {"read", 5},    {"readdata", 3},
    {"writeoption", 20}, {"readoption", 2}, {"chipid", 2},   {"address", 3}, {"otp", 30},
};

}  // namespace

DeviceTimes::DeviceTimes() { times_.fill(std::chrono::microseconds{0}); }

DeviceTimes DeviceTimes::RealUnit() {
    DeviceTimes t;
    for (size_t i = 0; i < kOperationCount; ++i) t.times_[i] = std::chrono::milliseconds(kOperations[i].realMs);
    return t;
}

// Names must match exactly. Example: "erase=50" sets position 5 to 50 ms. A known name without
// "=", or with a value outside 0..600000 ms, fails. An unknown name fails with the list of known
// names.
bool DeviceTimes::parse(const std::string& spec, std::string& error) {
    const size_t eq = spec.find('=');
    const std::string name = spec.substr(0, eq);
    for (size_t i = 0; i < kOperationCount; ++i) {
        if (name != kOperations[i].name) continue;
        const auto ms = eq == std::string::npos ? std::nullopt : kit::TryStrToInt(spec.substr(eq + 1));
        if (!ms || *ms < 0 || *ms > 600000) {
            error = "device time '" + spec + "' needs NAME=MS with MS from 0 to 600000";
            return false;
        }
        times_[i] = std::chrono::milliseconds(*ms);
        return true;
    }
    error = "unknown operation '" + name + "' (known: " + OperationNames() + ")";
    return false;
}

std::string OperationNames() {
    std::string names;
    for (const auto& op : kOperations) {
        if (!names.empty()) names += ", ";
        names += op.name;
    }
    return names;
}

}  // namespace sim
