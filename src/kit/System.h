#pragma once
// The few things the toolkit-free code asks of the operating system that
// differ between the systems it runs on. PosixSystem.cpp and Win32System.cpp
// answer them; the build takes one.
#include <ctime>
#include <functional>
#include <string>

namespace kit {

// The folder of the running executable, ending in a separator; "./" when
// it cannot be found.
std::string ProgramFolder();

// Reads an environment variable; null when unset. Tests pass their own.
using EnvLookup = std::function<const char*(const char* name)>;

// The user's own folder for program data, from the environment: on POSIX
// systems $XDG_DATA_HOME, else $HOME/.local/share; on Windows %LOCALAPPDATA%
// (not roamed: logs and records stay on the line's PC). Only an absolute
// path counts; empty when the environment names none.
std::string UserDataFolder(const EnvLookup& env);

// The user's own folder for settings, from the environment: on POSIX
// systems $XDG_CONFIG_HOME, else $HOME/.config; on Windows %APPDATA% (roamed
// with the user, as settings are). Only an absolute path counts; empty when
// the environment names none.
std::string UserConfigFolder(const EnvLookup& env);

// The machine's folder for settings that hold for every user and only an
// administrator writes: /etc on POSIX systems; %ProgramData% on Windows
// (empty when that names no absolute path).
std::string StationConfigFolder(const EnvLookup& env);

// Why users other than the administrator may change the file: empty when
// only the administrator can, or when the system cannot tell (Windows: its
// access lists are the installer's business).
std::string WritableByNonAdministrators(const std::string& path);

// Why users other than the file's owner may read it ("readable by its
// group", "readable by others"); empty when only the owner can, or when
// the system cannot tell (Windows: its access lists are the owner's
// business).
std::string ReadableByOthers(const std::string& path);

// True when the program can show windows: on POSIX systems a display
// server is named (DISPLAY or WAYLAND_DISPLAY); Windows always has one.
bool DisplayAvailable();

// True when standard output is a terminal (a console on Windows).
bool StdoutIsTerminal();

// Opens a file for reading its bytes as they are (no text translation),
// not inherited by child processes; -1 with errno set when it cannot.
// Read and close it with ::read and ::close.
int OpenForReading(const std::string& path);

// Opens a regular file as OpenForReading does, and nothing else: a FIFO is
// opened without waiting for a writer, and it, a device or a folder is
// closed again and refused with kNotRegularFile. -1 with errno set when
// the file cannot be opened. kit::ReadRegularFile reads through it.
inline constexpr int kNotRegularFile = -2;
int OpenRegularForReading(const std::string& path);

// Text for files the system's own tools show, from the program's UTF-8:
// unchanged on POSIX systems; GBK (code page 936, the ANSI code page of the
// Chinese Windows the production lines run) on Windows.
std::string ToSystemText(const std::string& utf8);

// Makes the console show the program's UTF-8 output as it is (Windows
// consoles start in the ANSI code page); nothing elsewhere.
void PrepareConsole();

// Opens an existing file for appending bytes as they are, not inherited;
// -1 with errno set when it cannot (ENOENT when it is missing: a file that
// needs a first line is made whole with kit::CreateFileAtomically).
// Write with ::write, close with ::close.
int OpenExistingForAppending(const std::string& path);

// Flushes an open file's bytes to the disk: 0, or -1 with errno set.
int SyncFile(int fd);

// True when a process with this id runs now (or may: the system would not
// say); false once it has ended.
bool ProcessRunning(long pid);

// The computer's host name (UTF-8); empty when the system gives none.
std::string HostName();

// The local calendar time of a moment (localtime_r / localtime_s).
std::tm LocalTime(std::time_t moment);

// The current local time in the system's long time and short date formats.
std::string LocalLongTimeText();
std::string LocalShortDateText();

}  // namespace kit
