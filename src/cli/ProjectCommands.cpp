// `project info` and `project save`: project files through the window's own
// commands, on a headless main form without programmer ports.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/ChipSelectionForm.h"
#include "app/MainForm.h"
#include "app/OffsetAddressForm.h"
#include "chips/Catalogue.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/ConsoleUi.h"
#include "cli/Output.h"
#include "cli/SettingOptions.h"
#include "image/Checksum.h"
#include "image/FileKinds.h"
#include "image/ProjectFile.h"
#include "kit/IntText.h"
#include "ledger/SchemeFile.h"
#include "serial/ProgrammerPort.h"

namespace cli {

namespace {

// The form as the window has it after start-up, with no programmer ports:
// a project command never talks to a unit, and leaves no log file.
struct HeadlessForm {
    ConsoleUi ui;
    kit::EventQueue events;
    kit::SystemClock clock;
    // Declared after ui, events and clock, so the language constructs it after them and destroys
    // it before them; the MainFormEnv it is built from names those three.
    std::unique_ptr<app::MainForm> form;

    // The console UI writes to the context's error stream, which is where a failed load or save
    // explains itself.
    HeadlessForm(CommandContext& context) : ui(context.err) {
        // Any box text the form raises is also passed to the output's Reason. The lambda captures
        // the output pointer, not the context.
        ui.OnBox = [out = context.output](const std::string& text) { out->Reason(text); };
        app::PortSource none;
        // Ports are made on this object's own event queue. The lambda captures this, so the form
        // must not outlive the HeadlessForm. The port list is always empty, so no unit is ever
        // found.
        none.MakePort = [this](protocol::ChannelNumber) { return serial::MakeProgrammerPort(events); };
        none.ListPorts = [] { return std::vector<std::string>{}; };
        form = std::make_unique<app::MainForm>(app::MainFormEnv{ui, events, clock, context.programFolder, none});
        // The form is brought up as at start-up, but without units.
        form->FormShowWithoutUnits();
    }
};

// The value is written as "0x" and then upper-case hex digits, zero-padded to the given width. For
// example, Hex(0x1A, 4) gives "0x001A" and Hex(0x8000, 8) gives "0x00008000".
std::string Hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string OnOff(const kit::CheckBox& box) { return box.checked() ? "on" : "off"; }

// The catalogue entry of a chip name, exactly as listed.
std::optional<chips::CatalogueEntry> FindChip(const std::string& name) {
    for (const auto& entry : chips::CatalogueListing())
        if (entry.typeName == name) return entry;
    return std::nullopt;
}

// The job's serial scheme in one line.
std::string SchemeText(bool found, const std::string& path, const ledger::Scheme& s) {
    // Without a scheme file beside the project, only this note is shown and no field of the
    // default scheme is read.
    if (!found) return "none (PC serial numbers off)";
    std::string text =
        std::string(s.On ? "on" : "off") + ", series " + (s.Series.empty() ? "(the job's name)" : s.Series);
    // A list file takes the place of the counters, so with a list the starts and step are not
    // shown. For example, starts {0x100, 0x200}, step 2, on, unnamed series, address 0x8000,
    // little-endian and no last value give "on, series (the job's name), streams from
    // 0x00000100,0x00000200, step 2, last none, at 0x00008000, little-endian (path)".
    if (!s.ListFile.empty()) {
        text += ", list " + s.ListFile + (s.Secret ? " (secret)" : "");
    } else {
        std::string starts;
        // The starts are joined with commas; the separator is skipped before the first one.
        for (const uint32_t start : s.Starts) starts += (starts.empty() ? "" : ",") + Hex(start, 8);
        text += std::string(s.Starts.size() == 1 ? ", one counter from " : ", streams from ") + starts + ", step " +
                std::to_string(s.Step);
    }
    text += ", last " + (s.Last ? Hex(*s.Last, 8) : std::string("none")) + ", at " + Hex(s.Address, 8) + ", " +
            (s.BigEndian ? "big" : "little") + "-endian" + (s.Plant ? ", plant series" : "") + " (" + path + ")";
    return text;
}

// The project is loaded through the form's own LoadProjectFile, and the resulting control states
// are reported. This is done once as a JSON result and once as text lines. RunProject has already
// checked that there are exactly two positionals, so at(1) is the file path.
int RunProjectInfo(const Args& args, CommandContext& context) {
    Output& out = context.Out(args.Has("json"));
    const std::string& path = args.positional.at(1);
    HeadlessForm headless(context);
    app::MainForm& m = *headless.form;
    // The memo and warnings are followed before the load so that the messages it produces are
    // caught. FlushMemo after the load writes them out.
    out.FollowMemo(m.Controls.Log.InfoMemo);
    out.FollowWarnings(m.Warnings);
    const uint8_t result = m.LoadProjectFile(path);
    out.FlushMemo();

    if (result != image::kProjectOk) {
        // The box has said why, on standard error.
        out.Result(JsonObject().Add("event", "result").Add("result", unsigned{result}));
        // A file that cannot be read, is refused or is corrupt: all are wrong inputs.
        return kExitUsage;
    }
    // The file's own record of the checksums, beside what the load recomputed.
    const image::ProjectReadResult file = image::ReadProjectFile(path);
    // The file is read a second time only for its stored checksums. If it holds no project, the
    // value-initialised block makes the stored CRC and sum print as zero.
    const records::ConfigBlock stored = file.Project ? file.Project->Block() : records::ConfigBlock{};
    const auto& img = m.State.Image;
    const auto& config = m.State.Config;
    std::vector<int64_t> starts;
    // The starts are the channels' numeric SerialStart values for channels 1 to 4. The text lines
    // below print the edit fields' text instead.
    for (int n = 1; n <= 4; ++n) starts.push_back(m.Channel(protocol::ChannelNumber(n)).SerialStart);
    // The job's serial scheme as the load applied it, and its file.
    const ledger::SchemeBeside schemeFile = ledger::ReadSchemeBeside(path, file.FileSha256);
    const bool schemeFound = schemeFile.State == ledger::SchemeBeside::Kind::Ok;
    const ledger::Scheme scheme = schemeFound ? schemeFile.Definition : ledger::Scheme{};
    // AddNumbers takes int64_t values, so the uint32_t starts are widened here.
    std::vector<int64_t> schemeStarts(scheme.Starts.begin(), scheme.Starts.end());

    // The step is parsed from the GainEdit text, and text that does not parse reports 0. The
    // address is reported as the text entered, and serialLast is an empty string when the scheme
    // has no last value.
    out.Result(JsonObject()
                   .Add("event", "result")
                   .Add("result", unsigned{result})
                   .Add("chip", m.State.ChipName)
                   .Add("product", m.State.ImageName)
                   .Add("flashSizeKB", unsigned{img.FlashSizeKB})
                   .Add("flashStart", uint64_t{img.FlashStart})
                   .Add("dataSize", unsigned{img.DataSize})
                   .Add("otpPresent", img.OtpPresent)
                   .Add("flashCrc", unsigned{img.FlashCrc})
                   .Add("flashSum", unsigned{img.FlashSum})
                   .Add("storedFlashCrc", unsigned{stored.Chip.FlashCrc})
                   .Add("storedFlashSum", unsigned{stored.Chip.FlashSum})
                   .Add("fileSum", uint64_t{file.StoredSum})
                   .Add("computedFileSum", uint64_t{file.ComputedSum})
                   .AddNumbers("serialStarts", starts)
                   .Add("serialNumbers", m.Controls.SerialNumbers.CheckBoxSN.checked())
                   .Add("serialStep", kit::TryStrToInt64(m.Controls.SerialNumbers.GainEdit.text()).value_or(0))
                   .Add("serialAddress", m.Controls.SerialNumbers.AddrEdit.text())
                   .Add("serialDecimal", m.Controls.SerialNumbers.ChkBoxSNDP.checked())
                   .Add("serialBigEndian", m.Controls.SerialNumbers.SNOrderChk.checked())
                   .Add("serialSchemeFile", schemeFound ? schemeFile.Path : std::string())
                   .Add("pcSerialNumbers", scheme.On)
                   .Add("serialSeries", scheme.Series)
                   .AddNumbers("schemeStarts", schemeStarts)
                   .Add("schemeStep", uint64_t{scheme.Step})
                   .Add("schemeAddress", uint64_t{scheme.Address})
                   .Add("schemeBigEndian", scheme.BigEndian)
                   .Add("serialLast", scheme.Last ? Hex(*scheme.Last, 8) : std::string())
                   .Add("serialList", scheme.ListFile)
                   .Add("serialSecret", scheme.Secret)
                   .Add("serialPlant", scheme.Plant)
                   .Add("voltageIndex", m.Controls.Chip.RadioGpVolt.itemIndex())
                   .Add("writeProtection", m.Controls.Chip.CheckBoxOTP.checked())
                   .Add("stopWhenNotBlank", m.Controls.Chip.ChkBoxBlkEr.checked())
                   .Add("interfaceIndex", m.Controls.Chip.RadioGroupIF.itemIndex())
                   .Add("autoDetect", m.Controls.Limits.ChkBoxAuto.checked())
                   .Add("chipInMs", m.Controls.Limits.SpinEditIn.value())
                   .Add("chipOutMs", m.Controls.Limits.SpinEditOut.value())
                   .Add("powerOnMs", m.Controls.Outputs.SpinEditVddTim.value())
                   .Add("powerOffMs", m.Controls.Outputs.SpinEditRstTim.value())
                   .Add("runTimeMs", m.Controls.Limits.SpinEditRTM.value())
                   .Add("powerOff", m.Controls.Outputs.ChkBoxVDD.checked())
                   .Add("resetIndex", m.Controls.Outputs.RadioGrpRST.itemIndex())
                   .Add("startChip", m.Controls.Outputs.CheckBoxRun.checked())
                   .Add("runThenShut", m.Controls.Limits.ChkBoxRunSHT.checked())
                   .Add("bslBaudIndex", m.Controls.Chip.ComBoxBDR.itemIndex())
                   .Add("limitOn", m.Controls.Limits.CheckBoxCtrl.checked())
                   .Add("limit", m.Controls.Limits.SpinEditNum.value())
                   .Add("productionLimit", uint64_t{config.ProductionLimit}));

    out.Line("Result:          " + std::to_string(result));
    out.Line("Chip:            " + m.State.ChipName);
    out.Line("Product:         " + m.State.ImageName);
    out.Line("Flash:           " + std::to_string(img.FlashSizeKB) + " KB from " + Hex(img.FlashStart, 8));
    out.Line("Data memory:     " + std::to_string(img.DataSize) + " bytes" + (img.OtpPresent ? " (OTP)" : ""));
    out.Line("Flash CRC:       " + Hex(img.FlashCrc, 4) + " (stored " + Hex(stored.Chip.FlashCrc, 4) + ")");
    out.Line("Flash sum:       " + Hex(img.FlashSum, 4) + " (stored " + Hex(stored.Chip.FlashSum, 4) + ")");
    out.Line("File sum:        " + Hex(file.StoredSum, 8) + " (computed " + Hex(file.ComputedSum, 8) + ")");
    // These are the four serial-start edit fields exactly as the form shows them.
    for (int n = 1; n <= 4; ++n)
        out.Line("Serial start " + std::to_string(n) + ":  " + m.SerialEdit(protocol::ChannelNumber(n)).text());
    out.Line("Serial numbers:  " + OnOff(m.Controls.SerialNumbers.CheckBoxSN) + ", step " +
             m.Controls.SerialNumbers.GainEdit.text() + ", at " + m.Controls.SerialNumbers.AddrEdit.text() +
             ", decimal " + OnOff(m.Controls.SerialNumbers.ChkBoxSNDP) + ", big-endian " +
             OnOff(m.Controls.SerialNumbers.SNOrderChk));
    out.Line("Serial scheme:   " + SchemeText(schemeFound, schemeFile.Path, scheme));
    // Only item 1 of the voltage group reads as 5.0V; every other index, including -1 for none,
    // prints 3.3V. The interface below works the same way, with item 1 as BSL and anything else as
    // SWD.
    out.Line("Voltage:         " + std::string(m.Controls.Chip.RadioGpVolt.itemIndex() == 1 ? "5.0V" : "3.3V"));
    out.Line("Interface:       " + std::string(m.Controls.Chip.RadioGroupIF.itemIndex() == 1 ? "BSL" : "SWD") +
             ", baud item " + std::to_string(m.Controls.Chip.ComBoxBDR.itemIndex()));
    out.Line("Write protection: " + OnOff(m.Controls.Chip.CheckBoxOTP) + "; stop when not blank " +
             OnOff(m.Controls.Chip.ChkBoxBlkEr));
    out.Line("Auto detect:     " + OnOff(m.Controls.Limits.ChkBoxAuto) + ", in " + m.Controls.Limits.SpinEditIn.text() +
             " ms, out " + m.Controls.Limits.SpinEditOut.text() + " ms");
    out.Line("Power:           on " + m.Controls.Outputs.SpinEditVddTim.text() + " ms, off " +
             m.Controls.Outputs.SpinEditRstTim.text() + " ms, switched off " + OnOff(m.Controls.Outputs.ChkBoxVDD) +
             ", reset item " + std::to_string(m.Controls.Outputs.RadioGrpRST.itemIndex()));
    out.Line("Run chip:        " + OnOff(m.Controls.Outputs.CheckBoxRun) + ", run then shut " +
             OnOff(m.Controls.Limits.ChkBoxRunSHT) + ", " + m.Controls.Limits.SpinEditRTM.text() + " ms");
    out.Line("Limit:           " + OnOff(m.Controls.Limits.CheckBoxCtrl) + ", " + m.Controls.Limits.SpinEditNum.text());
    return kExitOk;
}

// All options are checked, and the chip is found, before the headless form is built. Bad input
// therefore fails before any form exists. The steps then follow the window's own order: choose the
// chip, load the image, apply the settings, and save.
int RunProjectSave(const Args& args, CommandContext& context) {
    Output& out = context.Out(args.Has("json"));
    const std::string& path = args.positional.at(1);
    // This throws rather than failing through out, so the caller handles it as a usage error.
    if (!args.Has("chip") || !args.Has("image")) throw UsageError("project save needs --chip NAME and --image FILE");
    const std::string chip = ChipOption(args);
    const auto entry = FindChip(chip);
    if (!entry) return out.Fail(kExitUsage, "unknown chip '" + chip + "' (see rombexzoz-cli chips)");

    const SettingOptions settings = ParseSettingOptions(args);
    std::optional<uint32_t> binAddress;
    if (args.Has("bin-offset")) binAddress = ParseNumberOption("bin-offset", args.Value("bin-offset"));

    HeadlessForm headless(context);
    app::MainForm& m = *headless.form;
    out.FollowMemo(m.Controls.Log.InfoMemo);
    out.FollowWarnings(m.Warnings);
    // The chip as the window chooses it: the selection dialog, answered.
    const size_t series = entry->seriesIndex;
    // The answer is registered before DevButtonClick opens the selection dialog, so the dialog is
    // answered as it opens. If the dialog were of another type, the reference dynamic_cast would
    // throw std::bad_cast.
    headless.ui.AnswerDialog(m.ChipSelFm().dialogName(), [chip, series](kit::DialogModel& dialog) {
        auto& selection = dynamic_cast<app::THC32xChipSelFm&>(dialog);
        app::CommitTypedName(selection, chip, series);
        return selection.ModalResult;
    });
    m.Invoke([&m] { m.DevButtonClick(); });
    // If the typed name does not commit, the chip stays unselected, and nothing further is done.
    if (!m.State.Image.ChipSelected) return out.Fail(kExitUsage, "chip '" + chip + "' was not selected");

    // The image as the window loads it: "&Load Object File" with the path as
    // the dialog's answer; a binary file goes to --bin-offset, an absolute
    // address, or else to the chip's Flash start.
    if (binAddress) {
        // The offset dialog is answered only when --bin-offset was given. The address is entered
        // as Hex8 text and confirmed with BitBtn1, just as a user would do.
        headless.ui.AnswerDialog(app::TFormOfsAddr::kDialogName, [address = *binAddress](kit::DialogModel& dialog) {
            auto& offset = dynamic_cast<app::TFormOfsAddr&>(dialog);
            offset.EditOfsAddr.setText(image::Hex8(address));
            offset.BitBtn1.click();
            return offset.ModalResult;
        });
    }
    const std::string image = args.Value("image");
    // The extension is checked before the open click, so a wrong kind is refused without the form
    // seeing it.
    if (image::ObjectFileKind(image) == image::FileKind::None)
        return out.Fail(kExitUsage, image + ": not an object file (.hex, .s19, .bin)");
    // The path is queued first, so the file dialog that FileOpenBtnClick opens takes it as its
    // answer.
    headless.ui.QueueFile(image);
    m.Invoke([&m] { m.FileOpenBtnClick(); });
    out.FlushMemo();
    if (m.LastFileError) return kExitUsage;  // the error box has said why
    if (!m.State.Image.ImageLoaded) return out.Fail(kExitUsage, image + ": not loaded");
    // The product name is set after the load and the settings after that, so both end up in the
    // saved project.
    if (args.Has("product")) m.SetImageName(args.Value("product"));
    ApplySettingOptions(m, settings);

    headless.ui.QueueFile(path);
    // A save is judged by whether the error count stayed the same and the path exists afterwards.
    const int errorsBefore = headless.ui.ErrorCount();
    m.Invoke([&m] { m.SavetoProjectFile1Click(); });
    out.FlushMemo();
    const bool saved = headless.ui.ErrorCount() == errorsBefore && std::filesystem::exists(path);
    out.Result(JsonObject().Add("event", "result").Add("saved", saved).Add("path", path));
    return saved ? kExitOk : kExitUsage;  // the output could not be written
}

}  // namespace

// Each subcommand parses only its own options. With any other first word, or a positional count
// other than two, the call ends in the usage error below.
int RunProject(std::span<const std::string> words, CommandContext& context) {
    if (!words.empty() && words[0] == "info") {
        static constexpr OptionSpec kInfoOptions[] = {{"json"}};
        const Args args = ParseArgs(words, kInfoOptions);
        if (args.positional.size() == 2) return RunProjectInfo(args, context);
    }
    if (!words.empty() && words[0] == "save") {
        // This is a vector rather than a fixed array because the shared setting options are
        // appended to the save options.
        std::vector<OptionSpec> specs = {
            {"json"}, {"chip", true}, {"image", true}, {"product", true}, {"bin-offset", true}};
        specs.insert(specs.end(), std::begin(kSettingOptionSpecs), std::end(kSettingOptionSpecs));
        const Args args = ParseArgs(words, specs);
        if (args.positional.size() == 2) return RunProjectSave(args, context);
    }
    throw UsageError("expected: project info FILE.PBK, or project save OUT.PBK --chip NAME --image FILE [OPTIONS]");
}

}  // namespace cli
