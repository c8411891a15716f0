// The Windows form: MoveFileExA without MOVEFILE_REPLACE_EXISTING refuses an
// existing name, so a file that appeared meanwhile stays as it is.
#include <windows.h>

#include <stdexcept>
#include <vector>

#include "demo/DemoFirmware.h"
#include "firmware/FirmwareWriter.h"
#include "sim/SampleFirmware.h"

namespace demo {

namespace {

// Windows reports failures as numeric codes from GetLastError, so the message carries the number
// instead of text.
FirmwareResult Failure(const std::string& what, DWORD error) {
    return {FirmwareOutcome::Failed, what + ": error " + std::to_string(error)};
}

}  // namespace

// Same outcome rules as the POSIX writer: an existing entry means AlreadyThere, and only a fully
// written and flushed temporary file is moved to the final name.
FirmwareResult WriteFirmwareIfAbsent(const std::string& path, const std::string& version) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return {FirmwareOutcome::AlreadyThere, {}};

    std::vector<uint8_t> bytes;
    try {
        bytes = firmware::BuildFirmwareFile(sim::MakeSampleFirmware(version, sim::kDefaultFirmwareEnd));
    } catch (const std::invalid_argument& e) {
        return {FirmwareOutcome::Failed, e.what()};
    }

    // The process id keeps two running processes from sharing a temporary name; CREATE_ALWAYS
    // overwrites a leftover one of this process.
    const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    HANDLE file =
        CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Failure("cannot create " + temporary, GetLastError());
    DWORD written = 0;
    // A short write counts as failure too, even if WriteFile itself succeeds.
    const bool wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size() && FlushFileBuffers(file);
    const DWORD writeError = GetLastError();
    CloseHandle(file);
    if (!wrote) {
        DeleteFileA(temporary.c_str());
        return Failure("cannot write " + temporary, writeError);
    }
    const bool moved = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
    const DWORD moveError = GetLastError();
    if (moved) return {FirmwareOutcome::Written, {}};
    DeleteFileA(temporary.c_str());
    // Both codes mean the name was taken meanwhile, which is not an error here.
    if (moveError == ERROR_ALREADY_EXISTS || moveError == ERROR_FILE_EXISTS) return {FirmwareOutcome::AlreadyThere, {}};
    return Failure("cannot create " + path, moveError);
}

}  // namespace demo
