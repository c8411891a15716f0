// Reading the files the program is given: regular files only, within their
// bounds, and a pipe only where it is asked for, within a deadline.
#include "kit/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "kit/CalendarText.h"
#include "support/TempDir.h"

namespace {

using kit::FileFault;

// Each case reads one path with a byte limit and a line limit; a line limit of 0 checks no lines,
// as the "exactly the bound" case passes with it.
TEST(RegularFile, OnlyRegularFilesWithinTheirBounds) {
    testing_support::TempDir dir;
    const std::string fifo = (dir.path() / "fifo").string();
    // Opening a FIFO for reading without a writer would block, so it must be refused by its type
    // before any read.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = (dir.path() / "text").string();
    // This file is 14 bytes, so a limit of 13 fails and 14 passes; the CR counts toward its line,
    // "one\r" being 4 bytes, and "three" at 5 is the longest line.
    std::ofstream(text, std::ios::binary) << "one\r\ntwo\nthree";
    const std::string longLine = (dir.path() / "long").string();
    std::ofstream(longLine, std::ios::binary) << "short\n" << std::string(100, 'x') << "\nshort\n";
    const std::string noFeed = (dir.path() / "nofeed").string();
    std::ofstream(noFeed, std::ios::binary) << std::string(300000, 'y');

    const struct {
        const char* name;
        std::string path;
        uint64_t maxBytes;
        size_t maxLine;
        FileFault fault;
        const char* reason;
    } cases[] = {
        {"FIFO without a writer", fifo, 1024, 0, FileFault::NotRegular, "not a regular file"},
        {"device", "/dev/zero", 1024, 0, FileFault::NotRegular, "not a regular file"},
        {"folder", dir.path().string(), 1024, 0, FileFault::NotRegular, "not a regular file"},
        {"missing", (dir.path() / "none").string(), 1024, 0, FileFault::Missing, "cannot open it: "},
        {"larger than the bound", text, 13, 0, FileFault::TooLarge, "larger than 13 bytes"},
        {"exactly the bound", text, 14, 0, FileFault::None, ""},
        {"lines within the bound (CR counted)", text, 1024, 5, FileFault::None, ""},
        {"a line longer than the bound", longLine, 1024, 99, FileFault::LineTooLong, "line 2 is longer than 99 bytes"},
        {"a line exactly the bound", longLine, 1024, 100, FileFault::None, ""},
        {"one long line without a feed", noFeed, 1 << 20, 65536, FileFault::LineTooLong,
         "line 1 is longer than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kit::FileRead read = kit::ReadRegularFile(c.path, c.maxBytes, c.maxLine);
        EXPECT_EQ(read.fault, c.fault);
        // Only the start of the reason is compared, since the missing-file reason goes on after
        // "cannot open it: ".
        EXPECT_EQ(read.reason.substr(0, std::string(c.reason).size()), c.reason) << read.reason;
        // A refused file hands back no bytes at all.
        if (!read.Ok()) {
            EXPECT_TRUE(read.bytes.empty());
        }
    }
    // Bytes come back as stored, CR included.
    EXPECT_EQ(kit::ReadRegularFile(text, 1024).bytes, "one\r\ntwo\nthree");
}

// ReadFileOrPipe takes a FIFO as well, within a wait: a writer's data is read, more than the byte
// limit is refused, silence past the deadline gives NoData.
TEST(RegularFile, APipeGetsItsDeadline) {
    testing_support::TempDir dir;
    const std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto wait = std::chrono::seconds(30);  // generous: ended by the writer's line

    // Opening the FIFO to write lets the reader's open go on; only the first line is checked.
    std::thread writer([&fifo] { std::ofstream(fifo, std::ios::binary) << "secret\nmore"; });
    kit::FileRead read = kit::ReadFileOrPipe(fifo, 4096, wait);
    writer.join();
    ASSERT_TRUE(read.Ok()) << read.reason;
    EXPECT_EQ(read.bytes.substr(0, 7), "secret\n");

    std::thread flood([&fifo] { std::ofstream(fifo, std::ios::binary) << std::string(5000, 'z'); });
    read = kit::ReadFileOrPipe(fifo, 4096, wait);
    flood.join();
    EXPECT_EQ(read.fault, FileFault::TooLarge);
    EXPECT_EQ(read.reason, "larger than 4096 bytes");

    // Nobody opens the FIFO for writing, so the read must give up after 200 ms.
    read = kit::ReadFileOrPipe(fifo, 4096, std::chrono::milliseconds(200));  // nobody writes
    EXPECT_EQ(read.fault, FileFault::NoData);
    EXPECT_EQ(read.reason, "nothing came through the pipe in time");

    // A character device is neither a pipe nor a regular file, so it is still refused.
    EXPECT_EQ(kit::ReadFileOrPipe("/dev/zero", 4096, wait).fault, FileFault::NotRegular);
    const std::string file = (dir.path() / "file").string();
    std::ofstream(file, std::ios::binary) << "pw";  // a file needs no line end
    read = kit::ReadFileOrPipe(file, 4096, wait);
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read.bytes, "pw");
}

// IsCalendarDate takes only YYYY-MM-DD with real month lengths and leap years (2000 and 2024 leap,
// 1900 and 2026 not); IsCalendarTime also takes a date plus T and HH:MM or HH:MM:SS, hours to 23,
// minutes and seconds to 59.
TEST(CalendarText, DatesAndTimesOfTheCalendar) {
    const struct {
        const char* text;
        bool date;  // IsCalendarDate
        bool time;  // IsCalendarTime
    } cases[] = {
        {"2026-05-17", true, true},
        {"2026-13-45", false, false},
        {"2026-00-10", false, false},
        {"2026-04-31", false, false},
        {"2026-04-30", true, true},
        {"2026-02-30", false, false},
        {"2026-02-29", false, false},
        {"2024-02-29", true, true},
        {"2000-02-29", true, true},
        {"1900-02-29", false, false},
        {"2026-01-00", false, false},
        {"2026-1-01", false, false},
        {"2026/01/01", false, false},
        {"2026-01-01T00:00", false, true},
        {"2026-01-01T23:59:59", false, true},
        {"2026-01-01T25:00", false, false},
        {"2026-01-01T24:00", false, false},
        {"2026-01-01T23:60", false, false},
        {"2026-01-01T23:59:60", false, false},
        {"2026-01-01T23:5", false, false},
        {"2026-01-01 23:59", false, false},
        {"2026-02-30T10:00", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::IsCalendarDate(c.text), c.date) << c.text;
        EXPECT_EQ(kit::IsCalendarTime(c.text), c.time) << c.text;
    }
}

}  // namespace
