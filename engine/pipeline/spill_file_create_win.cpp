// Windows: a file of a random name in the temporary folder, opened alone with delete-on-close, so the
// system removes it when the handle closes or the process ends. A descriptor over the handle serves the
// shared reads and writes.
#include "pipeline/spill_file.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <random>
#include <string>
#include <system_error>

namespace vlr {

namespace {

// Turns a Windows error code into the system's text, using a 512-byte buffer. Trailing newlines,
// carriage returns and periods are trimmed so the text can end a sentence. If the system gives no
// text, the result is "system error" followed by the code.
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

} // namespace

std::unique_ptr<SpillFile> SpillFile::create(std::string& error)
{
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return nullptr;
    }
    std::random_device random;
    // The code starts as "file exists" so the loop runs at least once. It retries only on a name
    // clash, up to 8 names; any other error ends the loop and is reported.
    DWORD code = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 8 && code == ERROR_FILE_EXISTS; ++attempt) {
        // Two 32-bit random draws and the process id are mixed into a 64-bit value, which is
        // printed as 16 hex digits.
        const uint64_t tag = (uint64_t { random() } << 32) ^ random() ^ GetCurrentProcessId();
        char name[40];
        std::snprintf(name, sizeof name, "vellora-spill-%016llx.tmp", static_cast<unsigned long long>(tag));
        // Share mode 0 keeps other openers out. CREATE_NEW fails on an existing name instead of
        // opening it.
        const HANDLE file = CreateFileW((dir / name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
            CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            code = GetLastError();
            continue;
        }
        // After this call succeeds, the descriptor owns the handle, so closing the descriptor
        // closes the handle and removes the file.
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
        if (fd >= 0)
            return std::unique_ptr<SpillFile>(new SpillFile(fd));
        // The descriptor failed, so the handle is still ours. Closing it also removes the file,
        // because of delete-on-close.
        CloseHandle(file);
        error = "cannot open a descriptor for a temporary file";
        return nullptr;
    }
    const std::u8string folder = dir.u8string();
    error = "cannot create a temporary file in " + std::string(folder.begin(), folder.end()) + ": "
        + systemMessage(code);
    return nullptr;
}

} // namespace vlr
