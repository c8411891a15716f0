// Loading and saving through real files: whole-file reads, file errors
// without a line, and saves that never leave a half-written file behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/BinaryFile.h"
#include "image/IntelHex.h"
#include "image/SRecord.h"
#include "kit/AtomicFile.h"
#include "support/TempDir.h"

namespace {

std::string Contents(const std::filesystem::path& path) {
    // Binary mode, so the bytes come back unchanged.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before
// anything reads the file.
void Put(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Sorted because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ObjectFileSave, SavedFilesLoadBack) {
    testing_support::TempDir dir;
    std::vector<uint8_t> flash(4 * 1024 * 1024, 0xFF);
    // The low 128 KB get a pattern built from both low bytes of the index, and the rest stays
    // 0xFF. The save calls return no error on success. The binary save writes end − start + 1 =
    // 0x20000 bytes.
    for (size_t i = 0; i < 0x20000; ++i) flash[i] = static_cast<uint8_t>(i ^ (i >> 8));
    const auto hexPath = (dir.path() / "out.hex").string();
    const auto srecPath = (dir.path() / "out.s19").string();
    const auto binPath = (dir.path() / "out.bin").string();
    ASSERT_FALSE(image::SaveIntelHexFile(hexPath, flash, 0, 0, 0x1FFFF));
    ASSERT_FALSE(image::SaveSRecordFile(srecPath, flash, 0, 0, 0x1FFFF, "out.s19"));
    ASSERT_FALSE(image::SaveBinaryFile(binPath, flash, 0, 0x1FFFF));
    EXPECT_EQ(std::filesystem::file_size(binPath), 0x20000u);
    // Only the three outputs remain, so no temporary file was left beside them.
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"out.bin", "out.hex", "out.s19"}));

    for (int format = 0; format < 3; ++format) {
        // Filled with 0xFF like the source, so comparing the whole 4 MB also checks that nothing
        // past 0x1FFFF was written.
        std::vector<uint8_t> loaded(4 * 1024 * 1024, 0xFF);
        const image::LoadTarget target{loaded, 0};
        const auto outcome = format == 0   ? image::LoadIntelHexFile(hexPath, target)
                             : format == 1 ? image::LoadSRecordFile(srecPath, target)
                                           : image::LoadBinaryFile(binPath, target, 0);
        ASSERT_TRUE(outcome.Ok()) << outcome.Error->Text();
        EXPECT_EQ(outcome.Result.First, 0u);
        EXPECT_EQ(outcome.Result.Last, 0x1FFFFu);
        EXPECT_EQ(loaded, flash) << "format " << format;
    }
}

TEST(ObjectFileSave, FileErrorsNameTheFileAndChangeNothing) {
    testing_support::TempDir dir;
    const auto missing = (dir.path() / "missing.hex").string();
    std::vector<uint8_t> buffer(64, 0xEE);
    auto outcome = image::LoadIntelHexFile(missing, {buffer, 0});
    ASSERT_FALSE(outcome.Ok());
    // An error not tied to a line gives the path and the system error text, with no line number.
    EXPECT_EQ(outcome.Error->Text(), missing + ": cannot open the file: No such file or directory");

    const auto bad = (dir.path() / "bad.s19").string();
    Put(bad, "S1061234010203AD\r\nS1050000AABB00\r\nS9030000FC\r\n");
    // With base 0x1230 the first record would land at offset 4, yet the buffer stays 0xEE because
    // the bad second record stops the load before anything is stored.
    outcome = image::LoadSRecordFile(bad, {buffer, 0x1230});
    ASSERT_FALSE(outcome.Ok());
    EXPECT_EQ(outcome.Error->Text(), bad + ":2: bad checksum 0x00, expected 0x95");
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xEE), 64);

    outcome = image::LoadBinaryFile(dir.path().string(), {buffer, 0}, 0);
    ASSERT_FALSE(outcome.Ok());
    // A folder is refused as not a regular file.
    EXPECT_EQ(outcome.Error->Text(), dir.path().string() + ": not a regular file");

    // A binary file longer than the space from its offset: what fits loads.
    const auto big = (dir.path() / "big.bin").string();
    Put(big, std::string(100, '\x11'));
    // 64 − 0x30 = 16 bytes fit, at 0x8030..0x803F, and the other 84 are counted as cut.
    outcome = image::LoadBinaryFile(big, {buffer, 0x8000}, 0x30);
    ASSERT_TRUE(outcome.Ok());
    EXPECT_EQ(outcome.Result.First, 0x8030u);
    EXPECT_EQ(outcome.Result.Last, 0x803Fu);
    EXPECT_EQ(outcome.Result.CutBytes, 84u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x11), 16);
    // At an offset past the buffer nothing is read, all of it is counted.
    outcome = image::LoadBinaryFile(big, {buffer, 0x8000}, buffer.size());
    ASSERT_TRUE(outcome.Ok());
    EXPECT_FALSE(outcome.Result.Stored);
    EXPECT_EQ(outcome.Result.CutBytes, 100u);
}

TEST(ObjectFileSave, AFailedSaveLeavesTheOldFileIntact) {
    testing_support::TempDir dir;
    const auto path = dir.path() / "image.hex";
    Put(path, "old contents");
    // Unusual permissions are set so the later successful save can be checked to keep them.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);

    // Let writes beyond 1 KB fail (EFBIG) the way a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that passing the size limit makes the write fail with EFBIG instead of
    // ending the process.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto error = kit::WriteFileAtomically(path.string(), std::string(4096, 'x'));
    // The limit and handler are restored before any assertion, since a failed ASSERT returns from
    // the test and would leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "cannot write: File too large");
    EXPECT_EQ(Contents(path), "old contents");
    // The failed write removed its temporary file and left the old contents in place.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"image.hex"}) << "temporary file left behind";

    // A save that succeeds replaces the file and keeps its permissions.
    ASSERT_FALSE(kit::WriteFileAtomically(path.string(), std::string("new")));
    EXPECT_EQ(Contents(path), "new");
    // Masked with perms::all so that only the nine permission bits are compared.
    EXPECT_EQ(
        std::filesystem::status(path).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);

    // Through a symbolic link: the file it points to changes, the link stays.
    const auto link = dir.path() / "link.hex";
    std::filesystem::create_symlink(path, link);
    ASSERT_FALSE(kit::WriteFileAtomically(link.string(), std::string("linked")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Contents(path), "linked");

    // A folder that does not exist: nothing is created.
    const auto nowhere = (dir.path() / "no" / "image.bin").string();
    // The error names the temporary file, which is made in the target's own folder, so a missing
    // folder stops the save before anything is written.
    auto saved2 = image::SaveBinaryFile(nowhere, std::vector<uint8_t>(4, 1), 0, 3);
    ASSERT_TRUE(saved2.has_value());
    EXPECT_EQ(saved2->Text(), nowhere + ": cannot create a temporary file beside it: No such file or directory");
}

}  // namespace
