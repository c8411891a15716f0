#include "cli/SettingOptions.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/MainForm.h"

namespace cli {

namespace {

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::vector<std::string> SplitStarts(const std::string& text) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        parts.push_back(text.substr(from, comma - from));
    parts.push_back(text.substr(from));
    return parts;
}

}  // namespace

SettingOptions ParseSettingOptions(const Args& args) {
    SettingOptions o;
    o.rop = args.Has("rop");
    o.serial = args.Has("serial-start");
    if (o.serial != args.Has("serial-address")) throw UsageError("--serial-start and --serial-address go together");
    if (!o.serial && args.Has("serial-step"))
        throw UsageError("--serial-step needs --serial-start and --serial-address");
    if (o.serial) {
        o.serialAddress = ParseNumberOption("serial-address", args.Value("serial-address"));
        if (args.Has("serial-step")) o.serialStep = ParseNumberOption("serial-step", args.Value("serial-step"));
        const std::vector<std::string> starts = SplitStarts(args.Value("serial-start"));
        if (starts.size() != 1 && starts.size() != o.serialStarts.size())
            throw UsageError("--serial-start takes one number or four, separated by commas");
        for (size_t n = 0; n < o.serialStarts.size(); ++n) {
            o.serialStarts[n] = starts.size() == 1 ? ParseNumberOption("serial-start", starts[0]) +
                                                         static_cast<uint32_t>(n) * o.serialStep
                                                   : ParseNumberOption("serial-start", starts[n]);
        }
    }
    o.bigEndian = args.Has("big-endian");
    return o;
}

void ApplySettingOptions(app::MainForm& form, const SettingOptions& o) {
    form.Controls.Chip.ChkBoxEnROP.setChecked(o.rop);
    if (!o.serial) return;
    form.Controls.SerialNumbers.CheckBoxSN.setChecked(true);
    form.Controls.SerialNumbers.ChkBoxPCSN.setChecked(true);
    form.Controls.SerialNumbers.SNOrderChk.setChecked(o.bigEndian);
    form.Controls.SerialNumbers.AddrEdit.setText(Hex(o.serialAddress));
    form.Controls.SerialNumbers.GainEdit.setText(std::to_string(o.serialStep));
    size_t channel = 0;
    for (protocol::Channel& ch : form.AllChannels())
        form.SerialEdit(ch.Number).setText(Hex(o.serialStarts.at(channel++)));
}

}  // namespace cli
