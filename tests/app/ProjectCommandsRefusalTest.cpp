// A project file that cannot be loaded is refused before anything of it is
// taken: the state, the buffers and the controls stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "ProjectFixture.h"
#include "image/ProjectFile.h"

namespace {

using testing_support::FormSnapshot;
using testing_support::FormWithPorts;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A sound project whose fields a case may change before it is encoded.
std::vector<uint8_t> Encoded(const std::function<void(image::ProjectFile&)>& change) {
    image::ProjectFile p;
    p.ChipName = "HC32L136K8TA";
    p.Flash.assign(64 * 1024, 0x33);
    change(p);
    uint8_t n = 0;
    return image::EncodeProjectFile(p, [&n] { return static_cast<uint8_t>(n++ % 255); });
}

struct Case {
    const char* name;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;  // of a saved file
    const char* kind;                                                  // the box it shows
    const char* message;                                               // the start of its text
};

TEST(ProjectCommandsRefusal, ARefusedFileChangesNothing) {
    const std::vector<Case> cases = {
        {"one byte of the image",
         [](auto b) {
             b.at(5000) ^= 0x01;
             return b;
         },
         "message", "Project File Data Has Been Corrupted!"},
        {"the sum itself",
         [](auto b) {
             b.at(b.size() - 257) ^= 0x80;
             return b;
         },
         "message", "Project File Data Has Been Corrupted!"},
        {"the magic",
         [](auto b) {
             b.at(0) = 'b';
             return b;
         },
         "message", "Not Valid Brelko Project File"},
        {"the MFM tag",
         [](auto b) {
             b.at(3432) ^= 0xFF;
             return b;
         },
         "message", "Project File Data Has Been Corrupted!"},
        {"cut before its sum",
         [](auto b) {
             b.resize(b.size() - 300);
             return b;
         },
         "message", "Project File Data Has Been Corrupted!"},
        {"DataSize above 4096", [](auto) { return Encoded([](image::ProjectFile& p) { p.DataSize = 5000; }); },
         "message", ""},
        {"Flash size not whole KB", [](auto) { return Encoded([](image::ProjectFile& p) { p.Flash.resize(1000); }); },
         "message", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormWithPorts f;
        testing_support::ChooseChipWithImage(f, "HC32F460PCTB", 4);
        f.form->Controls.SerialNumbers.CheckBoxSN.setChecked(true);
        f.form->Controls.SerialNumbers.SNEdit2.setText("0x00000042");
        f.form->SetImageName("before");
        const std::string path = testing_support::SaveAnswered(f, "a.PBK");
        WriteBytes(path, c.damage(ReadBytes(path)));
        // What the window showed before the load.
        f.form->SetImageName("shown");
        f.form->Controls.SerialNumbers.SNEdit2.setText("0x00000099");
        f.form->State.Image.FileLoaded = true;
        f.form->RandomByte = testing_support::CountingBytes();
        const FormSnapshot before(*f.form);
        f.ui.shown.clear();

        testing_support::LoadAnswered(f, path);
        f.form->RandomByte = testing_support::CountingBytes();
        ExpectSameSnapshot(before, FormSnapshot(*f.form));
        const auto texts = f.ui.texts(c.kind);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rfind(c.message, 0), 0u) << texts[0];
        EXPECT_TRUE(f.ui.texts("message").size() + f.ui.texts("error").size() == 1u);
    }
}

// The file's own checks leave its random trailer out: such a file loads.
// Its serial scheme file holds the hash of every byte, and refuses it.
TEST(ProjectCommandsRefusal, AChangedTrailerByteStillLoads) {
    FormWithPorts f;
    testing_support::ChooseChipWithImage(f, "HC32L136K8TA", 7);
    const std::string path = testing_support::SaveAnswered(f, "t.PBK");
    std::vector<uint8_t> bytes = ReadBytes(path);
    bytes.back() ^= 0xFF;
    bytes.at(bytes.size() - 256) ^= 0xFF;
    WriteBytes(path, bytes);
    FormWithPorts refused;
    EXPECT_EQ(refused.form->LoadProjectFile(path), image::kProjectBadScheme);
    std::filesystem::remove(f.dir.folder() + "t.PBS");
    FormWithPorts g;
    testing_support::LoadAnswered(g, path);
    EXPECT_EQ(g.ui.texts("message").back(), "Project File Open Success!");
    EXPECT_TRUE(g.form->State.Image.ImageLoaded);
}

TEST(ProjectCommandsRefusal, AFileThatCannotBeReadShowsAnErrorBox) {
    FormWithPorts f;
    testing_support::ChooseChipWithImage(f, "HC32L136K8TA", 7);
    const FormSnapshot before(*f.form);
    const std::string missing = (f.dir.path() / "none.PBK").string();
    testing_support::LoadAnswered(f, missing);
    ASSERT_EQ(f.ui.texts("error").size(), 1u);
    EXPECT_NE(f.ui.texts("error")[0].find(missing), std::string::npos);
    ExpectSameSnapshot(before, FormSnapshot(*f.form));
}

}  // namespace

namespace {

// A sound file from another writer with odd values (no Flash size in its
// block, an unknown chip, OTP data longer than the data size) loads within
// the buffers.
TEST(ProjectCommandsRefusal, OddValuesOfASoundFileStayInsideTheBuffers) {
    FormWithPorts f;
    const std::string path = (f.dir.path() / "odd.PBK").string();
    WriteBytes(path, Encoded([](image::ProjectFile& p) {
                   p.ChipName = "NOT-A-CHIP";
                   p.OtpPresent = true;
                   p.DataSize = 16;
                   p.Data.assign(4096, 0x77);
                   p.ConfigBlock[30] = 16;  // DataSize of the block
               }));
    testing_support::LoadAnswered(f, path);
    auto& m = *f.form;
    EXPECT_EQ(f.ui.texts("message").back(), "Project File Open Success!");
    EXPECT_EQ(m.Controls.Chip.MCUNameEdit.text(), "NOT-A-CHIP");
    EXPECT_EQ(m.State.Image.FlashSizeKB, 0);
    EXPECT_EQ(m.State.Buffers.Data[15], 0x77);
    EXPECT_EQ(m.State.Buffers.Data[16], 0x00);
    EXPECT_TRUE(m.State.Image.ImageLoaded);
}

}  // namespace
