// Windows: a file of a random name in the temporary folder, opened alone with delete-on-close, so the
// system removes it when the handle closes or the process ends. Reads and writes name their offsets.
#include "pipeline/spill_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace vlr {

namespace {

// Turns a Windows error code into the system's text, using a 512-byte buffer. Trailing newlines,
// carriage returns and periods are removed. An empty result becomes "system error" followed by the
// code.
std::string systemMessage(DWORD code)
{
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string message(text, n);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(code) : message;
}

// Splits a 64-bit offset into the low and high 32-bit halves that the OVERLAPPED structure holds.
// For example, 0x100000010 gives Offset 0x10 and OffsetHigh 1. Every read and write names its
// offset this way, so none depends on where another call left the file pointer.
OVERLAPPED at(uint64_t offset)
{
    OVERLAPPED o {};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

} // namespace

// Tries up to 8 random names, retrying only while the name already exists. The handle itself is
// kept as the object's integer, with no descriptor over it.
std::unique_ptr<SpillFile> SpillFile::create(std::string& error)
{
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return nullptr;
    }
    std::random_device random;
    DWORD code = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 8 && code == ERROR_FILE_EXISTS; ++attempt) {
        const uint64_t tag = (uint64_t { random() } << 32) ^ random() ^ GetCurrentProcessId();
        char name[40];
        std::snprintf(name, sizeof name, "vellora-spill-%016llx.tmp", static_cast<unsigned long long>(tag));
        const HANDLE file = CreateFileW((dir / name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return std::unique_ptr<SpillFile>(new SpillFile(reinterpret_cast<intptr_t>(file)));
        code = GetLastError();
    }
    const std::u8string folder = dir.u8string();
    error = "cannot create a temporary file in " + std::string(folder.begin(), folder.end()) + ": "
        + systemMessage(code);
    return nullptr;
}

// Closing the handle makes the system delete the file, because of delete-on-close.
SpillFile::~SpillFile()
{
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Writes in chunks of at most 1 GiB, because WriteFile takes a DWORD count. For example, a 3 GiB
// append becomes writes at size_, size_ + 1 GiB and size_ + 2 GiB. A write that moves no bytes
// counts as a failure, so the loop cannot spin.
bool SpillFile::append(const uint8_t* data, size_t bytes, uint64_t& offset, std::string& error)
{
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    size_t done = 0;
    while (done < bytes) {
        OVERLAPPED o = at(size_ + done);
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(file, data + done, chunk, &n, &o) || n == 0) {
            error = "cannot write the temporary file: " + systemMessage(GetLastError());
            return false;
        }
        done += n;
    }
    offset = size_;
    // size_ moves only once every chunk has been written. A failed append therefore hands out no
    // offset and moves nothing.
    size_ += bytes;
    return true;
}

// Reads in chunks of the same 1 GiB limit at offset + done, until the requested number of bytes
// has arrived.
bool SpillFile::read(uint64_t offset, uint8_t* out, size_t bytes, std::string& error) const
{
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    size_t done = 0;
    while (done < bytes) {
        OVERLAPPED o = at(offset + done);
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes - done, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(file, out + done, chunk, &n, &o)) {
            error = "cannot read the temporary file: " + systemMessage(GetLastError());
            return false;
        }
        // A successful read of zero bytes means the offset is past the end. It is reported as a
        // short file so the loop cannot run forever.
        if (n == 0) {
            error = "cannot read the temporary file: it ends early";
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace vlr
