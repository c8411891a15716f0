// The job's serial-number scheme as the window holds it.
#include "app/MainForm.h"
#include "app/SerialTexts.h"

namespace app {

ledger::Scheme MainForm::CurrentScheme() {
    const SerialNumberControls& c = Controls.SerialNumbers;
    ledger::Scheme scheme;
    scheme.On = c.CheckBoxSN.checked() && c.ChkBoxPCSN.checked();
    scheme.Address = SerialValue(c.AddrEdit);
    scheme.BigEndian = c.SNOrderChk.checked();
    scheme.Step = static_cast<uint32_t>(kit::StrToInt64(c.GainEdit.text()));
    for (const protocol::Channel& ch : channels_) scheme.Starts.push_back(SerialValue(SerialEdit(ch.Number)));
    return scheme;
}

}  // namespace app
