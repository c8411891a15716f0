#include <grp.h>
#include <unistd.h>

#include <vector>

#include "serial/PortDiscovery.h"

namespace serial {

// The serial devices belong to the group dialout: a user outside it sees
// no port at all.
std::string NoPortHint() {
    if (::geteuid() == 0) return {};
    const group* dialout = ::getgrnam("dialout");
    if (!dialout) return {};
    const int count = ::getgroups(0, nullptr);
    if (count < 0) return {};
    std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
    const int n = ::getgroups(count, groups.data());
    groups.resize(n < 0 ? 0 : static_cast<size_t>(n));
    groups.push_back(::getegid());
    for (gid_t g : groups)
        if (g == dialout->gr_gid) return {};
    return "No serial port found: this user is not in the group dialout, which the serial ports belong to "
           "(sudo usermod -aG dialout $USER, then log in again).";
}

}  // namespace serial
