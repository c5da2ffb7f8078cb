/*
 * Makes a test program run under the emulated drive and keeps that drive's description file. A
 * constructor that runs before main starts the program again with the drive library preloaded.
 * EmulatedDrive writes a "key = value" file in its own temporary folder and names it in
 * VELLORA_EMUDRIVE while it lives. It can then rewrite single settings, read them back, and read
 * or remove the drive's command log.
 */
#include "emulated_drive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace emutest {

namespace {

// Before main: run this program again with the emulated drive's library preloaded. CMake names the
// library (VELLORA_EMUDRIVE_LIB); run by hand, it sits beside the program. A program built with
// AddressSanitizer accepts the preloaded library ahead of its runtime only when told so.
__attribute__((constructor)) void runUnderEmulatedDrive(int, char** argv, char**)
{
    std::string lib;
    if (const char* named = std::getenv("VELLORA_EMUDRIVE_LIB"))
        lib = named;
    else
        lib = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libvellora-emudrive.so")
                  .string();
    const char* preload = std::getenv("LD_PRELOAD");
    // A substring match of the library path means the preload is already in place, as in the run
    // that follows the execv, so the program starts itself again at most once.
    if (preload && std::strstr(preload, lib.c_str()))
        return;
    // The library goes ahead of any existing list, so "a.so" becomes lib + ":a.so", while an unset
    // or empty LD_PRELOAD gives lib alone.
    const std::string value = preload && *preload ? lib + ":" + preload : lib;
    setenv("LD_PRELOAD", value.c_str(), 1);
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanValue
        = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", asanValue.c_str(), 1);
    // execv returns only on failure; passing argv on keeps the same arguments for the run under
    // the drive.
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "cannot run again under the emulated drive: %s\n", std::strerror(errno));
    std::exit(1);
}

std::string read(const std::string& path)
{
    return testsupport::readText(path);
}

} // namespace

// dir_ is declared before path_ and env_, so it is constructed first and both initializers can
// call dir_.file.
EmulatedDrive::EmulatedDrive(const std::string& cue, const std::string& settings)
    : path_(dir_.file("drive.conf"))
    , env_("VELLORA_EMUDRIVE", dir_.file("drive.conf"))
{
    testsupport::writeFile(path_,
        "device = " + std::string(kDevice) + "\ncue = " + cue + "\nlog = " + dir_.file("drive.log") + "\n"
            + settings + "\n");
}

EmulatedDrive::~EmulatedDrive() = default;

void EmulatedDrive::set(const std::string& key, const std::string& value)
{
    std::istringstream in(read(path_));
    std::string line, text;
    bool done = false;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        // A line without '=' gets an empty name and is copied unchanged; trailing spaces are
        // trimmed so "cue = x" matches key "cue", and every matching line is replaced.
        std::string name = eq == std::string::npos ? "" : line.substr(0, eq);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name == key) {
            line = key + " = " + value;
            done = true;
        }
        text += line + "\n";
    }
    if (!done)
        text += key + " = " + value + "\n";
    // A new file under the old name: the drive sees the change whatever the clock's resolution.
    testsupport::writeFile(path_ + ".new", text);
    std::filesystem::rename(path_ + ".new", path_);
}

std::string EmulatedDrive::setting(const std::string& key) const
{
    std::istringstream in(read(path_));
    std::string line, value;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string name = line.substr(0, eq);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        // The last matching line wins, and only leading spaces leave the value: "tray =  open"
        // gives "open".
        if (name == key) {
            value = line.substr(eq + 1);
            value.erase(0, value.find_first_not_of(' '));
        }
    }
    return value;
}

std::vector<std::string> EmulatedDrive::log() const
{
    std::istringstream in(read(dir_.file("drive.log")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void EmulatedDrive::clearLog() const
{
    std::filesystem::remove(dir_.file("drive.log"));
}

size_t countLines(const std::vector<std::string>& log, const std::string& start)
{
    size_t n = 0;
    for (const auto& line : log)
        n += line.rfind(start, 0) == 0;
    return n;
}

} // namespace emutest
