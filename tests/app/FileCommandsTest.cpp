// The window's object-file commands as an operator runs them: dialogs
// answered, files on disk, and what the image, the address state, the views
// and the log show afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "FormWithPorts.h"
#include "app/OffsetAddressForm.h"
#include "chips/Catalogue.h"
#include "image/IntelHex.h"
#include "image/SRecord.h"
#include "protocol/ConfigRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A form with a chosen chip and a folder for files.
struct FileForm {
    // FormWithPorts holds the form, the scripted UI, the temporary folder and the log; form and ui
    // are references into it, so they must stay declared after f, because members are bound in
    // declaration order.
    testing_support::FormWithPorts f;
    app::MainForm& form = *f.form;
    testing_support::ScriptedUi& ui = f.ui;

    // An empty chip name skips the chip selection and leaves the form with no chip, which the test
    // of loads without a chip relies on.
    explicit FileForm(const std::string& chip = "HC32F190FCUA") {
        if (!chip.empty()) Choose(chip);
    }

    void Choose(const std::string& chip) {
        // Queues the handler for the next modal dialog: the cast throws std::bad_cast unless that
        // dialog is the chip selection, the typed name is committed with that chip's default
        // series index, and the dialog's own modal result is returned so the form sees what the
        // commit set.
        ui.modalScript.push_back([chip](kit::DialogModel& dialog) {
            auto& selection = dynamic_cast<app::THC32xChipSelFm&>(dialog);
            EXPECT_TRUE(app::CommitTypedName(selection, chip, chips::DefaultSeriesIndex(chip)));
            return selection.ModalResult;
        });
        // Clicking the device button runs the queued handler; ASSERT_EQ then stops the test at
        // once if the form did not take the chip.
        form.Controls.Chip.DevButton.click();
        ASSERT_EQ(form.State.ChipName, chip);
    }

    // Binary mode keeps the CRLF line ends of the record formats unchanged on disk; the temporary
    // ofstream is closed, and so flushed, at the end of the statement, before the path is
    // returned.
    std::string Write(const std::string& name, const std::string& contents) {
        const std::string path = (f.dir.path() / name).string();
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // Copies the bytes into a string and writes them through the text overload.
    std::string Write(const std::string& name, const Bytes& bytes) {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }

    // Queues an accepted answer for the next file dialog; filterIndex defaults to 1, which the
    // save commands read as the binary format.
    void Answer(const std::string& path, int filterIndex = 1) { ui.fileAnswers.push_back({true, path, filterIndex}); }
    // Answers the next offset dialog by typing text and pressing OK.
    void TypeOffset(const std::string& text) {
        // The cast throws std::bad_cast if the next modal dialog is not the offset dialog;
        // clicking OK is what sets the modal result returned.
        ui.modalScript.push_back([text](kit::DialogModel& dialog) {
            auto& offset = dynamic_cast<app::TFormOfsAddr&>(dialog);
            offset.EditOfsAddr.setText(text);
            offset.BitBtn1.click();
            return offset.ModalResult;
        });
    }

    // at() throws on an index past the Flash buffer rather than reading outside it.
    uint8_t At(size_t index) const { return form.State.Buffers.Flash.at(index); }
    // The range first..last is inclusive, so the end iterator is last + 1: AllAre(0, 0xFF, v)
    // checks 256 bytes.
    bool AllAre(size_t first, size_t last, uint8_t value) const {
        const auto& flash = form.State.Buffers.Flash;
        return std::all_of(flash.begin() + first, flash.begin() + last + 1, [&](uint8_t b) { return b == value; });
    }
    // Searches every log line for a substring, so callers can match part of a line without its
    // time prefix.
    bool Logged(const std::string& text) const {
        return std::any_of(f.Log().begin(), f.Log().end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

// count bytes of value seed, seed+1, ... at address first, as Intel HEX or S-record text.
Bytes Pattern(size_t count, uint8_t seed) {
    Bytes bytes(count);
    // Each byte is seed + 7 * i cut to 8 bits: seed 0x11 gives 0x11, 0x18, 0x1F and so on, so
    // neighbouring bytes differ and a shifted or truncated copy fails an equality check.
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}
// The written range is inclusive: first 0x100 with 0x100 bytes gives records for 0x100-0x1FF.
std::string Hex(uint32_t first, const Bytes& bytes) {
    return image::WriteIntelHex(bytes, first, first, first + bytes.size() - 1);
}
std::string Srec(uint32_t first, const Bytes& bytes) {
    return image::WriteSRecord(bytes, first, first, first + bytes.size() - 1);
}

// istreambuf_iterator reads the stream buffer directly, so every byte comes back unchanged,
// whitespace included.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The cases show that the extension match ignores case, that ".s19x" still loads as S-record, and
// that ".s28" and ".mot" are refused with exactly one error box, whatever the contents hold.
TEST(FileCommands, TheExtensionDecidesWhatAnObjectFileLoadReads) {
    const Bytes data = Pattern(0x100, 0x11);
    struct Case {
        const char* name;
        bool hex;     // the contents are Intel HEX, else S-record
        bool loaded;  // the bytes reach the image; else the file is refused
    };
    // Each row pairs a file name with the format of its contents and whether the load must
    // succeed.
    const Case cases[] = {
        {"prog.hex", true, true},  {"PROG.HEX", true, true},   {"prog.s19x", false, true},
        {"prog.s19", false, true}, {"prog.s28", false, false}, {"prog.mot", false, false},
    };
    for (const Case& c : cases) {
        FileForm t;
        // The same 0x100 bytes at 0x100 are written in the format the case names, so only the
        // extension differs from case to case.
        const std::string path = t.Write(c.name, c.hex ? Hex(0x100, data) : Srec(0x100, data));
        t.Answer(path);
        t.form.Controls.Buttons.SpdBtnOpen.click();
        const auto& flash = t.form.State.Buffers.Flash;
        // The comparison is checked against the expected outcome, so for a refused file the
        // pattern must not be found at 0x100.
        EXPECT_EQ(std::equal(data.begin(), data.end(), flash.begin() + 0x100), c.loaded) << c.name;
        EXPECT_EQ(t.form.State.Image.ImageLoaded, c.loaded) << c.name;
        EXPECT_EQ(t.form.State.Image.FileLoaded, c.loaded) << c.name;
        EXPECT_EQ(t.ui.texts("error").size(), c.loaded ? 0u : 1u) << c.name;
        if (c.loaded) {
            // A fresh load blanks the Flash to 0xFF, so 0x00-0xFF, which the file does not cover,
            // reads as erased.
            EXPECT_TRUE(t.AllAre(0, 0xFF, 0xFF)) << c.name;
            // 0x40000 bytes in 0x4000 rows is 16 bytes a row.
            EXPECT_EQ(t.form.FlashView.rows(), 0x4000u) << c.name;  // 256 KB
            EXPECT_EQ(t.form.Controls.Log.ProductEdit.text(), c.name);
            EXPECT_EQ(t.form.Controls.Status.StatusBar1.panels()[2].text, path);
            EXPECT_EQ(t.form.State.Image.LoadStart, 0x100u) << c.name;
            EXPECT_EQ(t.form.State.Image.LoadEnd, 0x1FFu) << c.name;
            // Column 0 holds the row's address and column 1 its first byte, here the pattern's
            // seed 0x11.
            EXPECT_EQ(t.form.Controls.Views.HexViewer.cell(0x11, 0), "0x00000100") << c.name;
            EXPECT_EQ(t.form.Controls.Views.HexViewer.cell(0x11, 1), "11") << c.name;
        }
    }
}

// Both buffers are filled with 0x5A first so the checks can tell what the load blanked from what
// it left: the Flash only up to 0x3FFFF, the end of this chip's 256 KB, and the data memory as a
// whole.
TEST(FileCommands, AFreshLoadClearsTheFirst256KAndTheDataMemoryOnly) {
    FileForm t;  // 256 KB
    auto& buffers = t.form.State.Buffers;
    std::fill(buffers.Flash.begin(), buffers.Flash.end(), 0x5A);
    std::fill(buffers.Data.begin(), buffers.Data.end(), 0x5A);
    t.Answer(t.Write("a.hex", Hex(0x100, Pattern(0x100, 1))));
    t.form.FileOpenBtnClick();
    EXPECT_TRUE(t.AllAre(0, 0xFF, 0xFF));
    EXPECT_TRUE(t.AllAre(0x200, 0x3FFFF, 0xFF));
    EXPECT_TRUE(t.AllAre(0x40000, image::kFlashImageSize - 1, 0x5A));
    EXPECT_TRUE(std::all_of(buffers.Data.begin(), buffers.Data.end(), [](uint8_t b) { return b == 0xFF; }));
    // After a fresh load the chip-settings page is the active view page.
    EXPECT_EQ(t.form.Controls.Views.ViewPageCtrl.activePage(), &t.form.Controls.Views.ChipSett);
    EXPECT_TRUE(t.Logged("File \"" + (t.f.dir.path() / "a.hex").string() + "\" has been loaded!"));
}

// Load More lays the second file over the first without blanking: the gap 0x1000-0x1FFF keeps what
// the first load left, the load range follows the second file, and the product name and status
// path still name the first.
TEST(FileCommands, LoadMoreOverlaysTheImageAndReportsTheNewFileAlone) {
    FileForm t;
    const std::string first = t.Write("first.hex", Hex(0x0000, Pattern(0x1000, 3)));
    const std::string second = t.Write("second.hex", Hex(0x2000, Pattern(0x100, 9)));
    t.Answer(first);
    t.form.Controls.Buttons.SpdBtnOpen.click();
    t.Answer(second);
    t.form.Controls.Buttons.SpdBtnLoadMore.click();

    // The patterns are rebuilt with the same counts and seeds to compare with what each file put
    // in.
    const Bytes a = Pattern(0x1000, 3), b = Pattern(0x100, 9);
    const auto& flash = t.form.State.Buffers.Flash;
    EXPECT_TRUE(std::equal(a.begin(), a.end(), flash.begin()));
    EXPECT_TRUE(t.AllAre(0x1000, 0x1FFF, 0xFF));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), flash.begin() + 0x2000));
    EXPECT_EQ(t.form.State.Image.LoadStart, 0x2000u);
    EXPECT_EQ(t.form.State.Image.LoadEnd, 0x20FFu);
    EXPECT_EQ(t.form.Controls.Log.ProductEdit.text(), "first.hex");
    EXPECT_EQ(t.form.Controls.Status.StatusBar1.panels()[2].text, first);
    // The two log lines give the new file's start and end addresses, 0x2000 and 0x20FF, not the
    // span of both files.
    EXPECT_TRUE(t.Logged("目标文件首地址 = 0x2000."));
    EXPECT_TRUE(t.Logged("目标文件尾地址 = 0x20FF."));
}

// A .bin file opens the offset dialog prefilled with 0x00000000; the typed value may be hex with
// 0x or $, or decimal, and places the data aligned down to 16 while LoadStart keeps the value as
// typed.
TEST(FileCommands, ABinaryFileLoadsWhereTheOffsetDialogSays) {
    const Bytes data = Pattern(0x20, 0x40);
    struct Case {
        std::optional<std::string> typed;  // nothing: the dialog is closed without OK
        size_t index;                      // where the data land
        uint32_t loadStart;
        const char* error;
    };
    // Worked values: 0x1008 aligned down to 16 is 0x1000, where the bytes land, while LoadStart
    // reads 0x1008; "4096" is decimal for 0x1000; LoadEnd is index + 0x20 - 1, for example 0x101F.
    const Case cases[] = {
        {"0x00001000", 0x1000, 0x1000, nullptr},
        {"0x00001008", 0x1000, 0x1008, nullptr},  // aligned down to 16, reported as typed
        {"$2000", 0x2000, 0x2000, nullptr},
        {"4096", 0x1000, 0x1000, nullptr},
        // No number: the box says so and nothing is loaded (before, the file went to the Flash start).
        {"zz", 0, 0, "'zz' is not a valid integer value."},
        {std::nullopt, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const std::string label = c.typed.value_or("(closed)");
        FileForm t;
        t.Answer(t.Write("prog.bin", data));
        std::string shownEdit, shownLabel;
        // Captures by reference so the texts the dialog shows on opening are recorded before
        // anything is typed; returning Cancel without clicking OK stands for closing the dialog.
        t.ui.modalScript.push_back([&](kit::DialogModel& dialog) {
            auto& offset = dynamic_cast<app::TFormOfsAddr&>(dialog);
            shownEdit = offset.EditOfsAddr.text();
            shownLabel = offset.Label1.caption();
            if (!c.typed) return kit::ModalResult::Cancel;
            offset.EditOfsAddr.setText(*c.typed);
            offset.BitBtn1.click();
            return offset.ModalResult;
        });
        t.form.FileOpenBtnClick();
        EXPECT_EQ(shownEdit, "0x00000000") << label;
        EXPECT_EQ(shownLabel, "设置BIN文件偏移地址：      ") << label;
        const auto& flash = t.form.State.Buffers.Flash;
        if (c.error) {
            EXPECT_FALSE(t.form.State.Image.ImageLoaded) << label;
            // With text that is no number, the pattern must not appear at index 0, so nothing was
            // written at the Flash start.
            EXPECT_FALSE(std::equal(data.begin(), data.end(), flash.begin() + c.index)) << label;
        } else {
            EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + c.index)) << label;
            EXPECT_EQ(t.form.State.Image.LoadStart, c.loadStart) << label;
            EXPECT_EQ(t.form.State.Image.LoadEnd, c.index + data.size() - 1) << label;
        }
        // Exactly one error box, with the dialog's message, for the text that is no number; none
        // for the other cases, the closed dialog included.
        EXPECT_EQ(t.ui.texts("error"), c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{})
            << label;
    }
    // The caption constant is the label text without its colon and padding.
    EXPECT_STREQ(app::TFormOfsAddr::kCaption, "设置BIN文件偏移地址");
}

// Object files against the chip's Flash (HC32F190FCUA: 0x00000000-0x0003FFFF
// in a 4 MB image). A file the chip gets nothing from is refused like a
// malformed one; a file with some data outside loads, and the log tells what
// was skipped (outside the image) from what stays in the image unprogrammed.
TEST(FileCommands, ObjectFilesAgainstTheChipsFlash) {
    // The chip's Flash range as the log and refusal texts spell it.
    const std::string kFlash = "0x00000000-0x0003FFFF";
    // Joins several Intel HEX runs into one file: before appending a run it strips the end-of-file
    // record from the text so far, so only the last one remains; each run's seed is its start
    // address shifted right by 4 and cut to a byte.
    auto hexWith = [](std::initializer_list<std::pair<uint32_t, size_t>> runs) {
        std::string hex;
        for (const auto& [first, count] : runs) {
            // rfind finds the last end record and erase(pos) drops it and everything after it, its
            // line end included.
            if (!hex.empty()) hex.erase(hex.rfind(":00000001FF"));
            hex += Hex(first, Pattern(count, static_cast<uint8_t>(first >> 4)));
        }
        return hex;
    };
    struct Case {
        const char* label;
        const char* name;
        std::string contents;
        std::optional<std::string> offset;  // typed into the offset dialog (binary files)
        std::string refusal;                // the fault after "FILE: ", empty: the file loads
        std::vector<std::string> logged;    // lines (parts) the load adds
        bool warned;                        // the warning line speaks of data outside the chip
    };
    // bigger is 0x40010 bytes, 16 more than the 0x40000-byte Flash, so 0x40000-0x4000F lands in
    // the image but outside the chip; wholeImage runs 32 bytes past the image end, the count the
    // "beyond the end" line gives.
    const Bytes bigger(0x40010, 0x42);
    const Bytes wholeImage(image::kFlashImageSize + 0x20, 0x24);
    const std::vector<Case> cases = {
        {"inside", "in.hex", hexWith({{0x100, 0x100}}), {}, "", {}, false},
        {"past the Flash end, in the image",
         "end.hex",
         hexWith({{0x3FFF0, 0x20}}),
         {},
         "",
         {"data outside the chip's Flash " + kFlash + " kept in the image but never programmed: 0x00040000-0x0004000F"},
         true},
        {"partly outside the image",
         "far.hex",
         hexWith({{0x100, 0x10}, {0x08000000, 0x10}}),
         {},
         "",
         {"data outside the 4 MB image buffer skipped: 0x08000000-0x0800000F"},
         true},
        {"larger than the chip",
         "big.bin",
         std::string(bigger.begin(), bigger.end()),
         "0",
         "",
         {"kept in the image but never programmed: 0x00040000-0x0004000F"},
         true},
        {"larger than the image",
         "huge.bin",
         std::string(wholeImage.begin(), wholeImage.end()),
         "0",
         "",
         {"32 bytes beyond the end of the 4 MB image buffer not loaded",
          "kept in the image but never programmed: 0x00040000-0x003FFFFF"},
         true},
        {"linked for 0x08000000",
         "linked.hex",
         hexWith({{0x08000000, 0x100}}),
         {},
         "none of its data lies in the chip's Flash " + kFlash + " (the file's data: 0x08000000-0x080000FF)",
         {},
         false},
        {"only past the Flash end",
         "past.s19",
         image::WriteSRecord(Pattern(0x10, 1), 0x40000, 0x40000, 0x4000F),
         {},
         "none of its data lies in the chip's Flash " + kFlash + " (the file's data: 0x00040000-0x0004000F)",
         {},
         false},
        {"end record only", "empty.hex", ":00000001FF\r\n", {}, "the file holds no data", {}, false},
        {"0 bytes", "empty.bin", "", "0", "the file holds no data", {}, false},
        {"unknown extension",
         "prog.txt",
         hexWith({{0x100, 0x10}}),
         {},
         "not an object file: the extension names no known format (.hex, .s19, .bin)",
         {},
         false},
    };
    for (const Case& c : cases) {
        FileForm t;
        // A good image first: a refused file must leave it as it is.
        t.Answer(t.Write("good.hex", Hex(0x0, Pattern(0x40, 9))));
        t.form.FileOpenBtnClick();
        // These are copies, so the later loads cannot change the snapshot.
        const auto flash = t.form.State.Buffers.Flash;
        const image::ImageState before = t.form.State.Image;
        // The log length is kept so that added holds only the lines the second load writes.
        const size_t logLines = t.f.Log().size();

        const std::string path = t.Write(c.name, c.contents);
        t.Answer(path);
        // Only the binary cases queue an answer for the offset dialog; the text formats open none.
        if (c.offset) t.TypeOffset(*c.offset);
        t.form.FileOpenBtnClick();
        const std::vector<std::string> added(t.f.Log().begin() + static_cast<ptrdiff_t>(logLines), t.f.Log().end());
        const bool loaded = c.refusal.empty();
        EXPECT_EQ(t.Logged("File \"" + path + "\" has been loaded!"), loaded) << c.label;
        if (loaded) {
            EXPECT_TRUE(t.ui.texts("error").empty()) << c.label;
            EXPECT_EQ(t.form.Controls.Log.ProductEdit.text(), c.name) << c.label;
        } else {
            // The refusal text is the path, ": " and the fault; the error box adds a full stop,
            // and the log gets the text once after its time prefix.
            const std::string text = path + ": " + c.refusal;
            ASSERT_TRUE(t.form.LastFileError) << c.label;
            EXPECT_EQ(t.form.LastFileError->Text(), text) << c.label;
            EXPECT_EQ(t.ui.texts("error"), std::vector<std::string>{text + "."}) << c.label;
            EXPECT_EQ(added, std::vector<std::string>{"> 14:03:59 " + text}) << c.label;  // one failure line
            EXPECT_EQ(t.form.State.Buffers.Flash, flash) << c.label;
            EXPECT_EQ(t.form.State.Image.LoadEnd, before.LoadEnd) << c.label;
            EXPECT_EQ(t.form.State.Image.FlashSum, before.FlashSum) << c.label;
            EXPECT_EQ(t.form.Controls.Log.ProductEdit.text(), "good.hex") << c.label;
        }
        for (const std::string& line : c.logged) EXPECT_TRUE(t.Logged(line)) << c.label << ": " << line;
        // A load with no expected log lines must log nothing containing "outside".
        if (c.logged.empty() && loaded) {
            EXPECT_FALSE(t.Logged("outside")) << c.label;
        }
        // The warning for data outside the chip is set exactly when the case expects it, and the
        // status line shows that text and is visible only then.
        const std::string warning = t.form.Warnings.Text(app::WarningSource::ImageOutsideChip);
        EXPECT_EQ(!warning.empty(), c.warned) << c.label;
        if (c.warned) {
            EXPECT_EQ(t.form.Controls.Status.WarningLine.caption(), warning) << c.label;
        }
        EXPECT_EQ(t.form.Controls.Status.WarningLine.visible(), c.warned) << c.label;

        // A fresh load that fits clears the warning.
        t.Answer(t.Write("again.hex", Hex(0x0, Pattern(0x10, 1))));
        t.form.FileOpenBtnClick();
        EXPECT_EQ(t.form.Controls.Status.WarningLine.caption(), "") << c.label;
        EXPECT_FALSE(t.form.Controls.Status.WarningLine.visible()) << c.label;
    }
}

// A chip above 256 KB: a fresh load blanks its whole Flash, so the image
// matches an erased chip wherever the file has no data.
TEST(FileCommands, AFreshLoadBlanksAWhole512KFlash) {
    FileForm t("HC32F460PETB");
    // This chip's Flash ends at 0x7FFFF, 512 KB.
    ASSERT_EQ(t.form.State.Image.FlashEnd, 0x7FFFFu);
    auto& flash = t.form.State.Buffers.Flash;
    std::fill(flash.begin(), flash.end(), 0x5A);
    t.Answer(t.Write("a.hex", Hex(0x100, Pattern(0x100, 1))));
    t.form.FileOpenBtnClick();
    EXPECT_TRUE(t.AllAre(0, 0xFF, 0xFF));
    // Blanking reaches the chip's Flash end, and 0x80000 to the end of the image keeps the 0x5A
    // fill.
    EXPECT_TRUE(t.AllAre(0x200, 0x7FFFF, 0xFF));
    EXPECT_TRUE(t.AllAre(0x80000, image::kFlashImageSize - 1, 0x5A));
}

// For the first two chips a load blanks the 16 marker bytes to 0xFF and sets the protect byte to
// 0x81; for the third chip the markers stay in the image and the protect byte keeps its earlier
// value.
TEST(FileCommands, AnHC32F460ImageGivesUpItsProtectionMarkers) {
    Bytes data(0x20, 0x00);
    const Bytes markers = {0x93, 0x98, 0x55, 0xDC, 0, 0, 0, 0, 0x75, 0x62, 0x11, 0x16, 1, 2, 3, 4};
    // The markers start at offset 0x10 of the data written at 0x400, so they sit at 0x410-0x41F.
    std::copy(markers.begin(), markers.end(), data.begin() + 0x10);
    struct Case {
        const char* chip;
        uint8_t protect;
        bool blanked;
    };
    const Case cases[] = {{"HC32F460PETB", 0x81, true}, {"HC32F460KCTA", 0x81, true}, {"HC32F030E8PA", 0, false}};
    for (const Case& c : cases) {
        FileForm t(c.chip);
        const uint8_t before = t.form.State.Config.ProtectByte;
        t.Answer(t.Write("p.hex", Hex(0x400, data)));
        t.form.FileOpenBtnClick();
        EXPECT_EQ(t.form.State.Config.ProtectByte, c.blanked ? c.protect : before) << c.chip;
        const auto& flash = t.form.State.Buffers.Flash;
        if (c.blanked)
            EXPECT_TRUE(t.AllAre(0x410, 0x41F, 0xFF)) << c.chip;
        else
            EXPECT_TRUE(std::equal(markers.begin(), markers.end(), flash.begin() + 0x410)) << c.chip;
        // The view shows the image as it stays.
        EXPECT_EQ(t.form.Controls.Views.HexViewer.cell(0x42, 1), c.blanked ? "FF" : "93") << c.chip;
    }
}

// After a good load every visible piece of state is kept; a file with a broken checksum is then
// tried as a fresh load and as Load More, and neither may change any of it.
TEST(FileCommands, AMalformedFileChangesNothing) {
    FileForm t;
    t.Answer(t.Write("good.hex", Hex(0x100, Pattern(0x100, 1))));
    t.form.FileOpenBtnClick();
    // The data memory is filled with 0x33 after the load, so a fresh load that blanked it would
    // show.
    std::fill(t.form.State.Buffers.Data.begin(), t.form.State.Buffers.Data.end(), 0x33);

    const auto flash = t.form.State.Buffers.Flash;
    const auto data = t.form.State.Buffers.Data;
    const image::ImageState state = t.form.State.Image;
    const auto panels = t.form.Controls.Status.StatusBar1.panels();
    const std::string product = t.form.Controls.Log.ProductEdit.text();
    const uint32_t rows = t.form.FlashView.rows();
    const std::string cell = t.form.Controls.Views.HexViewer.cell(17, 5);
    const uint8_t protect = t.form.State.Config.ProtectByte;

    std::string bad = Hex(0x2000, Pattern(0x40, 7));
    // With seed 7 the first data byte is 07, and XOR 1 turns its second digit into 6, so the
    // record still parses but fails its checksum; being the second line of the file it is reported
    // as ":2:".
    bad[bad.find("\r\n:10") + 12] ^= 1;  // one digit of the first data record, after the 04 record
    const std::string path = t.Write("bad.hex", bad);
    // The same bad file goes through both commands, so the error box is shown twice with the same
    // text.
    for (bool fresh : {true, false}) {
        t.Answer(path);
        if (fresh)
            t.form.FileOpenBtnClick();
        else
            t.form.SpdBtnLoadMoreClick();
        EXPECT_EQ(t.form.State.Buffers.Flash, flash);
        EXPECT_EQ(t.form.State.Buffers.Data, data);
        const image::ImageState& now = t.form.State.Image;
        EXPECT_EQ(now.LoadStart, state.LoadStart);
        EXPECT_EQ(now.LoadEnd, state.LoadEnd);
        EXPECT_EQ(now.FileStart, state.FileStart);
        EXPECT_EQ(now.FileEnd, state.FileEnd);
        EXPECT_EQ(now.FlashCrc, state.FlashCrc);
        EXPECT_EQ(now.FlashSum, state.FlashSum);
        EXPECT_EQ(now.ImageLoaded, state.ImageLoaded);
        EXPECT_EQ(now.FileLoaded, state.FileLoaded);
        EXPECT_EQ(t.form.Controls.Status.StatusBar1.panels()[0].text, panels[0].text);
        EXPECT_EQ(t.form.Controls.Status.StatusBar1.panels()[1].text, panels[1].text);
        EXPECT_EQ(t.form.Controls.Status.StatusBar1.panels()[2].text, panels[2].text);
        EXPECT_EQ(t.form.Controls.Log.ProductEdit.text(), product);
        EXPECT_EQ(t.form.FlashView.rows(), rows);
        EXPECT_EQ(t.form.Controls.Views.HexViewer.cell(17, 5), cell);
        EXPECT_EQ(t.form.State.Config.ProtectByte, protect);
    }
    ASSERT_TRUE(t.form.LastFileError);
    const std::string text = t.form.LastFileError->Text();
    // rfind(..., 0) == 0 checks that the text starts with the path, the line number and the fault.
    EXPECT_EQ(text.rfind(path + ":2: bad checksum", 0), 0u) << text;
    EXPECT_EQ(t.ui.texts("error"), (std::vector<std::string>(2, text + ".")));
    EXPECT_EQ(t.f.Log().back(), "> 14:03:59 " + text);
}

TEST(FileCommands, AnUnreadableFileIsRefusedToo) {
    FileForm t;
    const std::string product = t.form.Controls.Log.ProductEdit.text();
    // The named file does not exist; as a .bin it still opens the offset dialog before the read
    // fails.
    t.Answer((t.f.dir.path() / "missing.bin").string());
    t.form.FileOpenBtnClick();
    EXPECT_TRUE(t.ui.texts("modal").size() == 2);  // chip selection, then the offset dialog
    ASSERT_EQ(t.ui.texts("error").size(), 1u);
    EXPECT_NE(t.ui.texts("error")[0].find("missing.bin: cannot open the file"), std::string::npos);
    EXPECT_FALSE(t.form.State.Image.ImageLoaded);
    EXPECT_EQ(t.form.Controls.Log.ProductEdit.text(), product);
}

// Without a chip, each load command shows an information box instead of a file dialog, and saving
// the memory without an image asks for no file at all.
TEST(FileCommands, WithoutAChipNothingLoads) {
    FileForm t("");
    t.form.Controls.Buttons.SpdBtnOpen.click();
    t.form.Controls.Buttons.SpdBtnLoadMore.click();
    for (kit::MenuItem* item : {&t.form.Controls.Menus.LoadObjectFile1, &t.form.Controls.Menus.LoadOptionByteFile1,
                                &t.form.Controls.Menus.LoadOTPDataFile1})
        item->click();
    // Five boxes, one for each of the two buttons and three menu items, each asking to choose a
    // chip model first.
    EXPECT_EQ(t.ui.texts("information"), (std::vector<std::string>(5, "请先选择芯片型号！")));
    EXPECT_TRUE(t.ui.fileRequests.empty());
    // Without an image the save does nothing at all.
    t.form.Controls.Menus.SaveMemorytoFile1.click();
    EXPECT_TRUE(t.ui.fileRequests.empty());
}

TEST(FileCommands, TheFileDialogsAreTheWindowsOwn) {
    FileForm t;
    // With no answers queued every dialog is cancelled; the requests still record what each one
    // was opened with.
    t.form.FileOpenBtnClick();
    t.form.LoadOptionByteFile1Click();
    t.form.SaveOptionByte1Click();
    t.form.LoadOTPDataFile1Click();
    ASSERT_EQ(t.ui.fileRequests.size(), 4u);
    const kit::FileDialogRequest& open = t.ui.fileRequests[0];
    EXPECT_EQ(open.filter,
              "All Files (*.*)|*.*|All Binary Files (*.Bin)|*.Bin|All Intel Hex Files (*.Hex)|*.Hex|All Motorola Hex "
              "Files(*.S19)|*.S19;|All Hex/Binary Files (*.Hex,*.S1*,*.Bin)|*.Hex;*.S1*;*.Bin");
    EXPECT_EQ(open.defaultExt, "*.BIN");
    // Counting from 1, as the save choices 1, 2 and 3 for binary, HEX and S19 show, index 5 is the
    // last pair, the combined Hex/Binary filter.
    EXPECT_EQ(open.filterIndex, 5);
    EXPECT_EQ(t.ui.fileRequests[1].filter, open.filter);
    const kit::FileDialogRequest& save = t.ui.fileRequests[2];
    EXPECT_EQ(save.filter,
              "All Binary Files(*.BIN)|*.BIN|Intel Hex Files(*.HEX)|*.HEX|Motorola S-record Files(*.mot)|*.S19");
    EXPECT_EQ(save.defaultExt, "*.bin");
    EXPECT_EQ(save.filterIndex, 0);
    const kit::FileDialogRequest& otp = t.ui.fileRequests[3];
    EXPECT_EQ(otp.filter,
              "All Binary Files (*.Bin)|*.bin|All Object Files(*.S19,*.HEX)|*.S19;*.HEX|All Hex/Binary Files "
              "(*.HEX,*.S1*,*.Bin)|*.Hex;*.S1*;*.Bin");
    EXPECT_EQ(otp.defaultExt, "*.bin");
    for (const auto& request : t.ui.fileRequests) EXPECT_EQ(request.title, "");
    // Cancelled dialogs changed nothing.
    EXPECT_FALSE(t.form.State.Image.ImageLoaded);
    EXPECT_EQ(t.f.Log().back().find("has been loaded"), std::string::npos);

    // A dialog opens again on the file and filter chosen last.
    const std::string path = t.Write("x.hex", Hex(0, Pattern(16, 1)));
    // Accepting with filter 3 makes the next open start from this path and that filter.
    t.Answer(path, 3);
    t.form.FileOpenBtnClick();
    t.form.FileOpenBtnClick();
    EXPECT_EQ(t.ui.fileRequests.back().filterIndex, 3);
    EXPECT_EQ(t.ui.fileRequests.back().fileName, path);
}

TEST(FileCommands, TheFlashImageSavesWholeInTheChosenFormat) {
    FileForm t("HC32F030E8PA");  // 64 KB
    const Bytes data = Pattern(0x300, 0x21);
    t.Answer(t.Write("in.hex", Hex(0x8000, data)));
    t.form.FileOpenBtnClick();
    // The expected file is the chip's whole 64 KB Flash, the 0xFF blanks around the data at 0x8000
    // included, not just the loaded range.
    const Bytes image(t.form.State.Buffers.Flash.begin(), t.form.State.Buffers.Flash.begin() + 0x10000);

    struct Case {
        const char* name;
        int filter;
    };
    // Filters 1, 2 and 3 choose binary, Intel HEX and S-record, in the order the save filter lists
    // them.
    for (const Case& c : {Case{"out.bin", 1}, Case{"out.hex", 2}, Case{"out.s19", 3}}) {
        const std::string path = (t.f.dir.path() / c.name).string();
        t.Answer(path, c.filter);
        t.form.Controls.Menus.SaveMemorytoFile1.click();
        const Bytes saved = ReadFile(path);
        if (c.filter == 1) {
            EXPECT_EQ(saved.size(), 65536u);
            EXPECT_EQ(saved, image);
            continue;
        }
        // Read back, the text formats give the same 64 KB.
        Bytes back(0x10000, 0);
        const auto outcome =
            c.filter == 2 ? image::LoadIntelHexFile(path, {back, 0}) : image::LoadSRecordFile(path, {back, 0});
        ASSERT_TRUE(outcome.Ok()) << c.name;
        EXPECT_EQ(outcome.Result.First, 0u) << c.name;
        EXPECT_EQ(outcome.Result.Last, 0xFFFFu) << c.name;
        EXPECT_EQ(back, image) << c.name;
    }
    // A filter the save knows nothing of writes nothing.
    const std::string other = (t.f.dir.path() / "out.xyz").string();
    t.Answer(other, 4);
    t.form.FileSaveBtnClick();
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_TRUE(t.ui.texts("error").empty());
}

TEST(FileCommands, OptionBytesLoadFromAnyFormatAndSaveAs128RawBytes) {
    FileForm t;
    auto& option = t.form.State.Buffers.Option;
    std::fill(option.begin(), option.end(), 0x44);

    const Bytes bytes = Pattern(0x10, 0x60);
    // Option addresses start at 0x1FFFF800 in an object file, so data at 0x1FFFF820 lands at
    // option offset 0x20.
    t.Answer(t.Write("opt.hex", Hex(0x1FFFF800 + 0x20, bytes)));
    t.form.Controls.Menus.LoadOptionByteFile1.click();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), option.begin() + 0x20));
    // The load blanks the first 128 option bytes to 0xFF and leaves byte 128 on, which keeps the
    // 0x44 fill.
    EXPECT_EQ(option[0], 0xFF);
    EXPECT_EQ(option[127], 0xFF);
    EXPECT_EQ(option[128], 0x44);

    // A .bin file loads from offset 0, and the rest of the 128 bytes is blanked again.
    t.Answer(t.Write("opt.bin", bytes));
    t.form.Controls.Menus.LoadOptionByteFile1.click();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), option.begin()));
    EXPECT_EQ(option[0x20], 0xFF);

    // Saved with the HEX filter chosen: still the 128 raw bytes, sums first.
    option[0] = 0x12;
    // The sums are taken after byte 0 changed, so the save must recompute them before writing; the
    // file holds the 128 raw bytes whichever filter is chosen.
    const protocol::OptionSums sums = protocol::ComputeOptionSum(t.form.State.Buffers);
    const std::string path = (t.f.dir.path() / "saved.hex").string();
    t.Answer(path, 2);
    t.form.Controls.Menus.SaveOptionByte1.click();
    EXPECT_EQ(ReadFile(path), Bytes(option.begin(), option.begin() + 128));
    EXPECT_EQ(t.form.State.Config.OptionSum, sums.Sum);
    EXPECT_EQ(t.form.State.Config.OptionSumInv, sums.Inverse);
    EXPECT_TRUE(t.ui.texts("error").empty());

    // A malformed option file leaves the buffer alone.
    const Bytes before = option;
    // The record claims four data bytes and carries none, so the load fails with one error box.
    t.Answer(t.Write("bad.hex", ":0400000011\r\n"));
    t.form.Controls.Menus.LoadOptionByteFile1.click();
    EXPECT_EQ(option, before);
    EXPECT_EQ(t.ui.texts("error").size(), 1u);
}

// The protection dialog works on the option buffer in place: a loaded file
// must land in that same buffer.
TEST(FileCommands, TheProtectionDialogShowsALoadedOptionFile) {
    FileForm t("HC32F460PETB");
    Bytes bytes(40, 0xFF);
    // Bytes 28 to 39 hold 01 to 0C; the dialog's key edit must begin with them, which proves it
    // reads the buffer the load filled.
    for (uint8_t i = 0; i < 12; ++i) bytes[28 + i] = static_cast<uint8_t>(i + 1);
    t.Answer(t.Write("opt.bin", bytes));
    t.form.LoadOptionByteFile1Click();
    std::string shown;
    t.ui.modalScript.push_back([&](kit::DialogModel& dialog) {
        shown = dynamic_cast<app::THC32xOptSetFrm&>(dialog).EditSecuKey.text();
        return kit::ModalResult::Cancel;
    });
    t.form.Controls.Chip.ButtonOpt.click();
    EXPECT_EQ(shown.rfind("01 02 03 04 05 06 07 08 09 0A 0B 0C", 0), 0u) << shown;
}

TEST(FileCommands, OtpDataLoadsWithItsOwnLogLineAndSavesDataSizeBytes) {
    FileForm t;
    auto& data = t.form.State.Buffers.Data;
    std::fill(data.begin(), data.end(), 0x22);
    // An unknown extension such as .dat is loaded as raw bytes from offset 0.
    const std::string path = t.Write("otp.dat", Pattern(0x10, 0x70));
    t.Answer(path);
    t.form.Controls.Menus.LoadOTPData1.click();  // the pop-up of the OTP view
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 0x10, Pattern(0x10, 0x70).begin()));
    // The first 0x100 bytes of the data memory are blanked and then filled; byte 0x100 keeps the
    // 0x22 fill.
    EXPECT_EQ(data[0x10], 0xFF);
    EXPECT_EQ(data[0xFF], 0xFF);
    EXPECT_EQ(data[0x100], 0x22);
    const auto& log = t.f.Log();
    // The load line with the path must be followed directly by the CRC sum line.
    const auto at =
        std::find(log.begin(), log.end(), "> Load OTP Data file of \"" + path + "\" at 2024-05-17,14:03:59");
    ASSERT_NE(at, log.end());
    EXPECT_EQ(*(at + 1), "> 14:03:59 OTP Data CRC  Sum = 0xFFFF");  // DataSize 0: nothing summed
    EXPECT_TRUE(t.form.Controls.Views.TabSheetEEP.tabVisible());

    // No data memory: nothing to save.
    const std::string out = (t.f.dir.path() / "otp.bin").string();
    t.Answer(out);
    t.form.Controls.Menus.SaveOTPDatatoFile1.click();
    EXPECT_FALSE(std::filesystem::exists(out));
    t.form.State.Image.DataSize = 0x100;
    t.Answer(out, 2);
    t.form.Controls.Menus.SaveOTPDatatoFile1.click();
    EXPECT_EQ(ReadFile(out), Bytes(data.begin(), data.begin() + 0x100));
}
