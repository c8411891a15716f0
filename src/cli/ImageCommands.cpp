// `image info` and `image convert`: object files loaded as the window loads
// them. A headless main form chooses the chip through its selection dialog,
// loads through "加载数据" and "加载更多数据" and saves through "Save Memory to
// File"; the console answers the file and offset dialogs from the arguments.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>

#include "app/ChipSelectionForm.h"
#include "app/MainForm.h"
#include "app/OfflinePorts.h"
#include "app/OffsetAddressForm.h"
#include "chips/Catalogue.h"
#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/ConsoleUi.h"
#include "cli/Output.h"
#include "cli/SaveFormat.h"
#include "image/Checksum.h"
#include "image/FileKinds.h"
#include "kit/Clock.h"
#include "kit/EventQueue.h"

namespace cli {

namespace {

// Maps a file kind to its short name; None, and any value not listed, give "none".
const char* FormatName(image::FileKind kind) {
    switch (kind) {
        case image::FileKind::IntelHex: return "hex";
        case image::FileKind::SRecord: return "s19";
        case image::FileKind::Binary: return "bin";
        case image::FileKind::None: break;
    }
    return "none";
}

// A main form without units, its boxes collected so that a file fault can be
// reported once, as FILE:LINE: message.
class ImageSession {
public:
    // The form is given OfflinePorts, so it runs without any serial units and does no real port
    // scan.
    explicit ImageSession(const CommandContext& context)
        : form_({ui_, events_, clock_, context.programFolder, app::OfflinePorts(events_)}) {}

    app::MainForm& form() { return form_; }
    ConsoleUi& ui() { return ui_; }
    // The boxes shown so far, one "rombexzoz-cli: ..." line each.
    std::string Boxes() const { return boxes_.str(); }

private:
    // Declaration order matters: ui_ writes into boxes_, and form_ uses ui_, events_ and clock_,
    // so each member is constructed after the ones it uses.
    std::ostringstream boxes_;
    ConsoleUi ui_{boxes_};
    kit::EventQueue events_;
    kit::SystemClock clock_;
    app::MainForm form_;
};

struct ImageRequest {
    std::string chip;
    std::optional<uint32_t> binOffset;
    std::vector<std::string> more;
};

// --chip is required, --bin-offset is optional and parsed as a number, and every --more value is
// kept, in order.
ImageRequest ReadRequest(const Args& args) {
    ImageRequest request;
    if (!args.Has("chip")) throw UsageError("--chip NAME is required");
    request.chip = ChipOption(args);
    if (args.Has("bin-offset")) request.binOffset = ParseNumberOption("bin-offset", args.Value("bin-offset"));
    request.more = args.Values("more");
    return request;
}

// Chooses the chip and loads the files. Returns the exit status when a step
// failed, nothing when every file loaded.
std::optional<int> LoadImage(ImageSession& session, const ImageRequest& request, const std::string& file, Output& out) {
    app::MainForm& form = session.form();
    ConsoleUi& ui = session.ui();
    // Each box text also becomes the output's reason, so a later Fail can carry what the form
    // said.
    ui.OnBox = [&out](const std::string& text) { out.Reason(text); };
    // Typed into the selection as an operator would; the selection takes any name.
    ui.AnswerDialog("THC32xChipSelFm", [name = request.chip](kit::DialogModel& dialog) {
        auto& selection = dynamic_cast<app::THC32xChipSelFm&>(dialog);
        // The typed name is committed with the default series index for that name.
        app::CommitTypedName(selection, name, chips::DefaultSeriesIndex(name));
        return selection.ModalResult;
    });
    // Without --bin-offset no script is registered, so the offset dialog is cancelled by runModal.
    if (request.binOffset) {
        ui.AnswerDialog(app::TFormOfsAddr::kDialogName, [address = *request.binOffset](kit::DialogModel& dialog) {
            auto& offset = dynamic_cast<app::TFormOfsAddr&>(dialog);
            // The address is entered as eight hex digits, then BitBtn1 is clicked as an operator
            // would click it.
            offset.EditOfsAddr.setText(image::Hex8(address));
            offset.BitBtn1.click();
            return offset.ModalResult;
        });
    }
    // The form's log memo and its warnings are followed, so what the form reports reaches the
    // command's output.
    out.FollowMemo(form.Controls.Log.InfoMemo);
    out.FollowWarnings(form.Warnings);
    form.Invoke([&] { form.DevButtonClick(); });
    // If the selection did not end with a chip chosen, loading is not attempted.
    if (!form.State.Image.ChipSelected) return kExitUsage;

    // A load counts as failed if the form kept a file error or if any error box was shown.
    auto failed = [&]() -> std::optional<int> {
        if (form.LastFileError || ui.ErrorCount() > 0) return kExitUsage;
        return std::nullopt;
    };
    // The path is queued before the click, so the open dialog that the click raises is answered
    // with it.
    ui.QueueFile(file);
    form.Invoke([&] { form.FileOpenBtnClick(); });
    if (auto status = failed()) return status;
    // The --more files are loaded in order, and loading stops at the first one that fails.
    for (const std::string& more : request.more) {
        ui.QueueFile(more);
        form.Invoke([&] { form.SpdBtnLoadMoreClick(); });
        if (auto status = failed()) return status;
    }
    return std::nullopt;
}

// A faulty file is reported as FILE:LINE: message alone; anything else that
// stopped the load by the boxes it showed.
int ReportFailedLoad(ImageSession& session, Output& out, std::ostream& err, int status) {
    // A file error takes precedence and is reported as its text alone.
    if (session.form().LastFileError) return out.Fail(status, session.form().LastFileError->Text());
    const std::string boxes = session.Boxes();
    // If nothing was shown either, a generic reason is used.
    if (boxes.empty()) return out.Fail(status, "the image was not loaded");
    // Here the boxes already say why the load stopped, so they are written out and the status is
    // returned without a further failure message.
    err << boxes << std::flush;
    return status;
}

int RunImageInfo(const Args& args, CommandContext& context) {
    if (args.positional.size() != 2) throw UsageError("expected: image info FILE --chip NAME");
    const ImageRequest request = ReadRequest(args);
    const std::string& file = args.positional[1];
    Output& out = context.Out(args.Has("json"));
    ImageSession session(context);
    if (const std::optional<int> status = LoadImage(session, request, file, out))
        return ReportFailedLoad(session, out, context.err, *status);
    // On success, any boxes shown along the way are still passed on to the error stream.
    context.err << session.Boxes();

    const app::MainForm& form = session.form();
    const image::ImageState& state = form.State.Image;
    // The reported format is that of the last file loaded: the final --more file, or FILE when
    // there is none.
    const std::string& last = request.more.empty() ? file : request.more.back();
    out.Result(JsonObject()
                   .Add("event", "result")
                   .Add("format", FormatName(image::ObjectFileKind(last)))
                   .Add("loadStart", unsigned{state.LoadStart})
                   .Add("loadEnd", unsigned{state.LoadEnd})
                   .Add("flashStart", unsigned{state.FlashStart})
                   .Add("flashEnd", unsigned{state.FlashEnd})
                   .Add("flashCrc", unsigned{state.FlashCrc})
                   .Add("flashSum", unsigned{state.FlashSum})
                   .Add("fileChecksum",
                        unsigned{image::FlashRangeChecksum(form.State.Buffers, state, state.LoadStart, state.LoadEnd)})
                   .Add("protectByte", unsigned{form.State.Config.ProtectByte}));
    return kExitOk;
}

int RunImageConvert(const Args& args, CommandContext& context) {
    if (args.positional.size() != 3) throw UsageError("expected: image convert IN OUT --chip NAME");
    const ImageRequest request = ReadRequest(args);
    const std::string& in = args.positional[1];
    const std::string& outFile = args.positional[2];
    // The save filter is derived from the output name before anything is loaded.
    const int filter = SaveFilterFor(outFile, "image convert");
    Output& out = context.Out(args.Has("json"));
    ImageSession session(context);
    if (const std::optional<int> status = LoadImage(session, request, in, out))
        return ReportFailedLoad(session, out, context.err, *status);

    app::MainForm& form = session.form();
    // The output path is queued with its filter, so the save dialog picks the matching format.
    session.ui().QueueFile(outFile, filter);
    form.Invoke([&] { form.FileSaveBtnClick(); });
    // An output that cannot be written is an input error too.
    if (form.LastFileError) return out.Fail(kExitUsage, form.LastFileError->Text());
    context.err << session.Boxes();
    // An error box without a file error still means that the output was not written.
    if (session.ui().ErrorCount() > 0) return out.Fail(kExitUsage, outFile + ": not saved");

    const image::ImageState& state = form.State.Image;
    // Any filter other than the binary or Intel HEX one is reported as s19.
    const char* format = filter == app::kSaveBinaryFilter ? "bin" : filter == app::kSaveIntelHexFilter ? "hex" : "s19";
    out.Result(JsonObject()
                   .Add("event", "result")
                   .Add("file", outFile)
                   .Add("format", format)
                   .Add("flashStart", unsigned{state.FlashStart})
                   .Add("flashEnd", unsigned{state.FlashEnd}));
    out.Line("Saved " + image::Hex8(state.FlashStart) + ".." + image::Hex8(state.FlashEnd) + " to " + outFile);
    return kExitOk;
}

}  // namespace

// Dispatches on the first positional word; --more may be given several times, and each value is
// read back through Values.
int RunImage(std::span<const std::string> words, CommandContext& context) {
    static constexpr OptionSpec kOptions[] = {{"json"}, {"chip", true}, {"bin-offset", true}, {"more", true, true}};
    const Args args = ParseArgs(words, kOptions);
    if (args.positional.empty()) throw UsageError("expected: image info|convert ...");
    if (args.positional[0] == "info") return RunImageInfo(args, context);
    if (args.positional[0] == "convert") return RunImageConvert(args, context);
    throw UsageError("unknown image command '" + args.positional[0] + "'");
}

}  // namespace cli
