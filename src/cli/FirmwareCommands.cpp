// `firmware info`: what the front-end reads from a firmware file.
#include <cstdio>
#include <memory>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "firmware/FirmwareFile.h"

namespace cli {

// Accepts exactly "info FILE" with an optional --json; any other word list is a UsageError. The
// result event and the text lines are produced first, so an invalid file is still described before
// the command fails.
int RunFirmware(std::span<const std::string> words, CommandContext& context) {
    static constexpr OptionSpec kOptions[] = {{"json"}};
    const Args args = ParseArgs(words, kOptions);
    if (args.positional.size() != 2 || args.positional[0] != "info") throw UsageError("expected: firmware info FILE");
    Output& out = context.Out(args.Has("json"));
    const std::string& path = args.positional[1];

    // The result holds a 64 KB buffer: keep it off the stack.
    const auto file = std::make_unique<firmware::FirmwareFile>(firmware::LoadFirmwareFile(path));
    // The block count is derived from the firmware's start and end addresses, and is the same
    // value shown in the event and on the Blocks line.
    const uint16_t blocks = firmware::BlockTotal(file->FirmwareStart, file->FirmwareEnd);
    JsonObject result;
    result.Add("event", "result")
        .Add("valid", file->Valid)
        .Add("version", file->VersionText())
        .Add("firmwareEnd", unsigned{file->FirmwareEnd})
        .Add("firmwareLength", unsigned{file->FirmwareLength})
        .Add("blocks", unsigned{blocks});
    if (!file->Valid) result.Add("reason", file->Reason);
    out.Result(result);

    // 64 bytes is ample: two addresses of at most eight hex digits each, with their prefixes and
    // the dots, take 22 characters.
    char range[64];
    std::snprintf(range, sizeof range, "0x%04X..0x%04X", unsigned{file->FirmwareStart}, unsigned{file->FirmwareEnd});
    out.Line("File:     " + path);
    // An invalid file shows "no, " followed by its reason on the same line.
    out.Line("Valid:    " + std::string(file->Valid ? "yes" : "no, " + file->Reason));
    out.Line("Version:  " + file->VersionText());
    out.Line("Range:    " + std::string(range));
    out.Line("Length:   " + std::to_string(file->FirmwareLength));
    out.Line("Blocks:   " + std::to_string(blocks));
    // The exit status for an invalid firmware file is the usage status, not a separate one.
    if (!file->Valid) return out.Fail(kExitUsage, path + ": invalid firmware file: " + file->Reason);
    return kExitOk;
}

}  // namespace cli
