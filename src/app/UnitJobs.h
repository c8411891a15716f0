#pragma once
// What each programmer unit holds from its last download: after "下载" a
// unit programs chips by itself with that job, whatever the window loads
// later. The jobs are kept per unit, a unit being its port and its
// identification text, in a small state file of the program folder
// (units-job.txt), so that a later process (the window after a restart,
// `rombexzoz-cli monitor`) knows them too.
//
// The file is plain UTF-8 text, saved atomically as a whole:
//   rombexzoz units-job 3
//   <port>\t<unit>\t<chip>\t<image>\t0xCRC4\t0xSUM4\t0xCFG4\t<job>\t<first>\t<step>\t<series>\t<good>
// one line per unit, oldest first, each ending in LF. In the text fields a
// backslash, tab, CR and LF are written as \\, \t, \r and \n. CRC4 and SUM4
// are the Flash CRC and sum the unit got, CFG4 the configuration checksum
// (protocol::JobConfigChecksum), each as four upper-case hex digits; job the
// job's name as records carry it. The units' own numbering: first the
// unit's first serial number as 0x and eight upper-case hex digits ("-"
// when the download gave none), step its step in decimal, series the
// series' name, good the good chips the unit has reported since (decimal).
// Files of version 2 have none of the last four fields (no numbering known),
// and files of version 1 (written before the job's name was kept) no <job>
// either; both are read with them empty.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr const char* kUnitJobsFileName = "units-job.txt";
inline constexpr const char* kUnitJobsHeader = "rombexzoz units-job 3";
inline constexpr const char* kUnitJobsHeaderV2 = "rombexzoz units-job 2";
inline constexpr const char* kUnitJobsHeaderV1 = "rombexzoz units-job 1";
// The image a unit's own chip is recorded with when its job is not known.
inline constexpr const char* kUnknownJobImage = "unknown (downloaded elsewhere)";
// Bounds of what is read and kept.
inline constexpr size_t kUnitJobsMaxEntries = 64;
inline constexpr size_t kUnitJobsMaxField = 1024;
inline constexpr size_t kUnitJobsMaxFileBytes = 256 * 1024;

// The job a download gives a unit.
struct UnitJob {
    std::string Chip;       // the chip type's name
    std::string ImageFile;  // the loaded file's name (ProductEdit)
    uint16_t FlashCrc = 0;
    uint16_t FlashSum = 0;
    uint16_t ConfigSum = 0;  // protocol::JobConfigChecksum
    std::string Job;         // the job's name (records' job column)
    // The unit's own numbering ("添加序列号功能"): its first number and step
    // as the download gave them (protocol::UnitSerialNumbering), the
    // series, and the good chips it has reported since. No first: none.
    std::optional<uint32_t> SerialFirst;
    uint32_t SerialStep = 0;
    std::string Series;
    uint32_t Good = 0;
    bool operator==(const UnitJob&) const = default;
    // The same chip, image and settings, whatever the job is called.
    bool SameContent(const UnitJob& other) const {
        return Chip == other.Chip && ImageFile == other.ImageFile && FlashCrc == other.FlashCrc &&
               FlashSum == other.FlashSum && ConfigSum == other.ConfigSum;
    }
};

// A unit and the job it holds.
struct HeldJob {
    std::string Port;  // Channel::PortName
    std::string Unit;  // Channel::UnitText
    UnitJob Job;
    bool operator==(const HeldJob&) const = default;
};

// The file's text for the entries.
std::string UnitJobsText(const std::vector<HeldJob>& entries);
// The entries of a file's text; nothing when the text is not such a file
// (another header or version, a malformed line, a field or file too long,
// too many lines).
std::optional<std::vector<HeldJob>> ParseUnitJobs(std::string_view text);

// The jobs of the units as this process knows them, and their file.
class UnitJobStore {
public:
    // path: the state file.
    void SetPath(std::string path) { path_ = std::move(path); }

    // Reads the file; a missing file is no job known. A file that cannot be
    // read or is not a state file is no job known too: the text says why.
    std::optional<std::string> Load();

    // The job the unit holds, if known.
    std::optional<UnitJob> Find(const std::string& port, const std::string& unit) const;

    // The unit now holds the job (Set) or nothing known (Forget). The file
    // is read again first, so that jobs another process saved since are
    // kept, and then saved whole. The text says why saving failed; the
    // entries are changed in memory all the same.
    std::optional<std::string> Set(const std::string& port, const std::string& unit, const UnitJob& job);
    std::optional<std::string> Forget(const std::vector<std::pair<std::string, std::string>>& units);
    // A good chip the unit programmed by itself: the number its own
    // numbering wrote into it (first + good x step), counted and saved at
    // once; nothing when its numbering is not known. error: why saving failed.
    std::optional<uint32_t> TakeOwnSerial(const std::string& port, const std::string& unit, std::string& error);

    const std::vector<HeldJob>& Entries() const { return entries_; }

private:
    void Reread();
    std::optional<std::string> Save();

    std::string path_;
    std::vector<HeldJob> entries_;
};

}  // namespace app
