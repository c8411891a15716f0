/*
 * Turns a scanned line into an operator, a work-order or a project code, then looks the project
 * code up among the jobs folder's file names. Matching compares ASCII letters without regard to
 * case. Refusals carry a reason text rather than throwing. PrintableCode and JobNameOfCode prepare
 * codes for messages and records.
 */
#include "app/JobCodes.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace app {

namespace {

constexpr const char* kDefaultJobsFolder = "Jobs/";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The unsigned cast keeps bytes of 0x80 and above, such as UTF-8, from counting as control
// characters; only bytes below 0x20 and DEL do.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
// Only A–Z fold; other bytes, including non-ASCII ones, must match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool StartsIgnoringCase(std::string_view text, std::string_view prefix) {
    // An empty prefix never matches, which is how an unset prefix takes no code.
    return !prefix.empty() && text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && SameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

JobCode Refuse(std::string reason) { return {JobCodeKind::Refused, {}, std::move(reason)}; }

}  // namespace

JobCodes::JobCodes(std::string operatorPrefix, std::string workOrderPrefix, const std::string& jobsFolder,
                   const std::string& programFolder)
    : operatorPrefix_(std::move(operatorPrefix)), workOrderPrefix_(std::move(workOrderPrefix)) {
    const std::string folder = jobsFolder.empty() ? kDefaultJobsFolder : jobsFolder;
    // A relative folder is joined by plain concatenation, so programFolder needs its trailing
    // separator: "/opt/app/" + "Jobs/" gives "/opt/app/Jobs/".
    folder_ = std::filesystem::path(folder).is_absolute() ? folder : programFolder + folder;
}

JobCodes JobCodes::FromSettings(const Settings& settings, const std::string& programFolder) {
    return JobCodes(settings.Text("station/operatorPrefix"), settings.Text("station/workOrderPrefix"),
                    settings.Text("station/jobsFolder"), programFolder);
}

JobCode JobCodes::Classify(std::string_view scanned) const {
    const std::string_view code = Trimmed(scanned);
    if (code.empty()) return Refuse("the code is empty");
    if (code.size() > kMaxJobCodeLength)
        return Refuse("the code is longer than " + std::to_string(kMaxJobCodeLength) + " characters");
    for (char c : code)
        if (IsControl(c)) return Refuse("the code holds a control character");
    // Strips the prefix as typed in the settings, which has the same length as the scanned one,
    // then trims. With prefix "OP:", the code "op: Ann" gives " Ann", then "Ann".
    const auto named = [](JobCodeKind kind, std::string_view prefix, std::string_view rest, const char* what) {
        const std::string_view value = Trimmed(rest.substr(prefix.size()));
        if (value.empty()) return Refuse(std::string("no ") + what + " after " + std::string(prefix));
        return JobCode{kind, std::string(value), {}};
    };
    // The operator prefix is tried first, so a code matching both prefixes counts as an operator.
    if (StartsIgnoringCase(code, operatorPrefix_))
        return named(JobCodeKind::Operator, operatorPrefix_, code, "operator");
    if (StartsIgnoringCase(code, workOrderPrefix_))
        return named(JobCodeKind::WorkOrder, workOrderPrefix_, code, "work order");
    // These checks apply to project codes only; an operator or work-order value may hold slashes
    // or "..".
    if (code.find_first_of("/\\") != std::string_view::npos) return Refuse("a job's code holds no path separator");
    if (code.find("..") != std::string_view::npos) return Refuse("a job's code holds no \"..\"");
    return {JobCodeKind::Project, std::string(code), {}};
}

JobProject JobCodes::FindProject(const std::string& code) const {
    JobProject out;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder_, error);
    if (error) {
        out.Reason = "the jobs folder \"" + folder_ + "\" cannot be read: " + error.message();
        return out;
    }
    std::vector<std::string> matches;
    size_t looked = 0;
    // The cap counts every entry looked at, not only matches. An error from increment ends the
    // loop and is reported below.
    for (const auto end = std::filesystem::directory_iterator(); entries != end && looked < kMaxJobsFolderEntries;
         entries.increment(error), ++looked) {
        if (error) break;
        std::string name;
        try {
            // Converting a name the narrow encoding cannot hold throws, so that entry is skipped.
            name = entries->path().filename().string();
        } catch (const std::exception&) {
            continue;  // a name the system's code page cannot hold is no job's name
        }
        if (!EndsIgnoringCase(name, kProjectExtension)) continue;
        const std::string_view stem(name.data(), name.size() - std::string_view(kProjectExtension).size());
        // A code matches either the full file name or its stem, so "board1" and "board1.pbk" both
        // find "BOARD1.PBK".
        if (!SameIgnoringCase(name, code) && !SameIgnoringCase(stem, code)) continue;
        std::error_code kind;
        // A failed status check counts as not a regular file, so the entry is skipped.
        if (!std::filesystem::is_regular_file(entries->path(), kind)) continue;
        matches.push_back(name);
    }
    if (error) {
        out.Reason = "the jobs folder \"" + folder_ + "\" cannot be read: " + error.message();
        return out;
    }
    if (matches.empty()) {
        out.Reason = "no project file of that name in the jobs folder \"" + folder_ + "\"";
        return out;
    }
    // Several matches can only differ in letter case, and taking any one of them could load the
    // wrong job.
    if (matches.size() > 1) {
        std::string names;
        for (const std::string& m : matches) names += (names.empty() ? "" : ", ") + m;
        out.Reason =
            "several project files in \"" + folder_ + "\" differ only in case (" + names + "): rename all but one";
        return out;
    }
    out.Path = (std::filesystem::path(folder_) / matches.front()).string();
    return out;
}

std::string JobNameOfCode(std::string_view code) {
    code = Trimmed(code);
    // The length guard keeps a code that is only ".PBK" whole rather than leaving an empty name.
    if (EndsIgnoringCase(code, kProjectExtension) && code.size() > std::string_view(kProjectExtension).size())
        code.remove_suffix(std::string_view(kProjectExtension).size());
    return std::string(code);
}

std::string PrintableCode(std::string_view text) {
    std::string out;
    // Cut to 256 characters, with "..." appended to mark the cut.
    for (char c : text.substr(0, kMaxJobCodeLength)) out += IsControl(c) ? '?' : c;
    if (text.size() > kMaxJobCodeLength) out += "...";
    return out;
}

}  // namespace app
