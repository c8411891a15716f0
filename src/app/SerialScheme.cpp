// The serial scheme between the window's controls and ledger::Scheme, and
// the strict reading of the serial-number fields.
#include <cstdio>

#include "app/MainForm.h"
#include "app/SerialTexts.h"
#include "ledger/Scheme.h"

namespace app {

namespace {

std::string RangeBound(uint32_t value, bool hex) {
    char text[16];
    // A hex bound is padded to eight digits.
    std::snprintf(text, sizeof text, hex ? "0x%08X" : "%u", value);
    return text;
}

// Only spaces count as blank; any other character makes the field non-empty.
bool Empty(const kit::Edit& edit) { return edit.text().find_first_not_of(' ') == std::string::npos; }

}  // namespace

// Text that is not a number throws ConvertError; a number outside min..max throws OutOfRange,
// naming the field and its bounds.
uint32_t FieldNumber(const std::string& text, const std::string& name, uint32_t min, uint32_t max) {
    const std::optional<int64_t> value = kit::TryStrToInt64(text);
    if (!value) throw kit::ConvertError(text);
    if (*value < min || *value > max) {
        // Bounds print in hex only when max exceeds 0xFFFF: max 0xFFFFFFFF gives
        // "0x00000000..0xFFFFFFFF", max 100 gives "0..100".
        const bool hex = max > 0xFFFF;
        throw kit::ConvertError::OutOfRange(name + " " + text + " is out of range (" + RangeBound(min, hex) + ".." +
                                            RangeBound(max, hex) + ")");
    }
    // The range check above makes the cast lossless.
    return static_cast<uint32_t>(*value);
}

std::string FieldName(const kit::Control& control) {
    std::string name = control.caption();
    // Strips a trailing full-width colon, then an ASCII one, so a caption such as "Step：" names
    // its field as "Step".
    for (const std::string colon : {"：", ":"})
        if (name.size() >= colon.size() && name.compare(name.size() - colon.size(), colon.size(), colon) == 0)
            name.resize(name.size() - colon.size());
    // A caption that is empty after stripping gives way to the control's name.
    return name.empty() ? control.name() : name;
}

uint32_t MainForm::SerialStartOf(protocol::ChannelNumber n) {
    const kit::Edit& edit = SerialEdit(n);
    // Channels 2 to 4 with a blank edit take channel 1's start.
    if (n.Value() > 1 && Empty(edit)) return SerialValue(Controls.SerialNumbers.SNEdit1);
    return SerialValue(edit);
}

ledger::Scheme MainForm::CurrentScheme() {
    const SerialNumberControls& n = Controls.SerialNumbers;
    ledger::Scheme s;
    // The PC writes numbers only when both boxes are checked.
    s.On = n.CheckBoxSN.checked() && n.ChkBoxPCSN.checked();
    // With no series of its own, the scheme takes the job's name.
    s.Series = SerialExtras.Series.empty() ? jobName_ : SerialExtras.Series;
    s.BigEndian = n.SNOrderChk.checked();
    s.Last = SerialExtras.Last;
    s.ListFile = SerialExtras.ListFile;
    s.Secret = SerialExtras.Secret;
    s.Plant = SerialExtras.Plant;
    // Read strictly while the PC writes numbers; otherwise what reads.
    const auto read = [&s](const auto& take) {
        if (s.On) return take();
        try {
            take();
        } catch (const kit::ConvertError&) {
        }
    };
    read([&] { s.Address = SerialValue(n.AddrEdit); });
    read([&] { s.Step = FieldNumber(n.GainEdit.text(), FieldName(n.GainEdit), 0, ledger::kMaxStep); });
    // A list file gives the numbers itself, so no starts are read.
    if (!s.ListFile.empty()) return s;
    read([&] {
        const kit::Edit* others[] = {&n.SNEdit2, &n.SNEdit3, &n.SNEdit4};
        int empty = 0;
        for (const kit::Edit* edit : others) empty += Empty(*edit) ? 1 : 0;
        // SNEdit1 always counts as given: with SNEdit2 filled and SNEdit3/SNEdit4 blank, empty is
        // 2 and the message says "not 2".
        if (empty != 0 && empty != 3)
            throw kit::ConvertError::OutOfRange(
                "give one serial start (序列号1初值, the others empty) or all four, not " + std::to_string(4 - empty));
        s.Starts.push_back(SerialValue(n.SNEdit1));
        if (empty == 0)
            for (const kit::Edit* edit : others) s.Starts.push_back(SerialValue(*edit));
    });
    return s;
}

void MainForm::CheckUnitNumbering() {
    const protocol::ConfigState& c = State.Config;
    // A step of 0 is refused; otherwise UnitSerialNumbering decides whether the step suits the
    // four units.
    if (c.SerialOn != protocol::kSettingOn ||
        (c.SerialStep != 0 && protocol::UnitSerialNumbering(c.SerialFirst, c.SerialStep, protocol::kChannelCount)))
        return;
    const std::string error =
        "序列号增量 " + std::to_string(c.SerialStep) + " does not suit the units' own numbering after a download (1.." +
        std::to_string(protocol::kMaxUnitSerialStep) + "): the four units interleave, each stepping by four steps";
    AppendInfo("Download refused: " + error);
    throw kit::ConvertError::OutOfRange(error);
}

void MainForm::ApplyScheme(const ledger::Scheme& scheme) {
    // The extras are kept even when the scheme is off.
    SerialExtras = {scheme.Series, scheme.Last, scheme.ListFile, scheme.Secret, scheme.Plant};
    SerialNumberControls& n = Controls.SerialNumbers;
    if (!scheme.On) {
        n.ChkBoxPCSN.setChecked(false);
        return;
    }
    n.CheckBoxSN.setChecked(true);  // its handler enables the serial controls
    n.ChkBoxPCSN.setChecked(true);
    char address[16];
    std::snprintf(address, sizeof address, "0x%.8x", scheme.Address);  // as a project load shows it
    n.AddrEdit.setText(address);
    n.SNOrderChk.setChecked(scheme.BigEndian);
    n.GainEdit.setText(std::to_string(scheme.Step));
    // A scheme with no starts leaves the four edits unchanged.
    if (scheme.Starts.empty()) return;  // a list: the edits keep their numbers
    const bool decimal = n.ChkBoxSNDP.checked();
    kit::Edit* edits[] = {&n.SNEdit1, &n.SNEdit2, &n.SNEdit3, &n.SNEdit4};
    for (size_t i = 0; i < 4; ++i) {
        // Edits 2 to 4 show a start only when there are four; with one start they are cleared.
        const bool shown = i < scheme.Starts.size() && (i == 0 || scheme.Starts.size() == 4);
        edits[i]->setText(shown ? SerialText(scheme.Starts[i], decimal) : std::string());
    }
}

}  // namespace app
