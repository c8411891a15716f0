#include "cli/SettingOptions.h"

#include <cstdio>
#include <string>

#include "app/MainForm.h"

namespace cli {

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

}  // namespace

SettingOptions ParseSettingOptions(const Args& args) {
    SettingOptions o;
    o.rop = args.Has("rop");
    o.serial = args.Has("serial-start");
    if (o.serial != args.Has("serial-address")) throw UsageError("--serial-start and --serial-address go together");
    if (o.serial) {
        o.serialStart = ParseNumberOption("serial-start", args.Value("serial-start"));
        o.serialAddress = ParseNumberOption("serial-address", args.Value("serial-address"));
        if (args.Has("serial-step")) o.serialStep = ParseNumberOption("serial-step", args.Value("serial-step"));
    }
    o.bigEndian = args.Has("big-endian");
    return o;
}

void ApplySettingOptions(app::MainForm& form, const SettingOptions& o) {
    form.ChkBoxEnROP.setChecked(o.rop);
    if (!o.serial) return;
    form.CheckBoxSN.setChecked(true);
    form.ChkBoxPCSN.setChecked(true);
    form.SNOrderChk.setChecked(o.bigEndian);
    form.AddrEdit.setText(Hex(o.serialAddress));
    form.GainEdit.setText(std::to_string(o.serialStep));
    int channel = 0;
    for (protocol::Channel& ch : form.AllChannels())
        ch.SNEdit.setText(Hex(o.serialStart + static_cast<uint32_t>(channel++) * o.serialStep));
}

}  // namespace cli
