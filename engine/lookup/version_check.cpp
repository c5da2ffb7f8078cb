#include "lookup/version_check.h"

#include "build_settings.h"
#include "lookup/lookup_gate.h"
#include "lookup/lookup_thread.h"
#include "lookup/version_notifier.h"
#include "quenby.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vlr {

namespace {

// The one reply buffer of the process. Checks are started once a run; a second one at the same time
// waits for the first rather than share the buffer with it.
struct ReplyBuffer {
    std::mutex lock;
    char bytes[kVersionReplySize];
};

ReplyBuffer& replyBuffer()
{
    static auto* buffer = new ReplyBuffer; // never destroyed: a late thread may still hold it at exit
    return *buffer;
}

} // namespace

std::optional<VersionAnnouncement> parseVersionReply(const char* reply, size_t size)
{
    const std::string text(reply, strnlen(reply, size));
    const size_t first = text.find('\n');
    if (first == std::string::npos)
        return std::nullopt;
    const size_t second = text.find('\n', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    if (text.compare(0, 3, kVersionCode) == 0)
        return std::nullopt;
    return VersionAnnouncement { text.substr(first + 1, second - first - 1), text.substr(second + 1) };
}

std::string versionHost()
{
    if (const char* host = std::getenv("VELLORA_VERSION_HOST"); host && *host)
        return host;
    return VELLORA_BUILD_VERSION_HOST;
}

void runVersionCheck()
{
    ReplyBuffer& buffer = replyBuffer();
    std::optional<VersionAnnouncement> announcement;
    {
        std::lock_guard guard(buffer.lock);
        std::memset(buffer.bytes, 0, sizeof buffer.bytes);
        const std::string host = versionHost();
        int32_t fetched = 0;
        if (!callLibrary([&] {
                fetched
                    = ReadFile_from_internet(host.c_str(), "/version.txt", buffer.bytes, sizeof buffer.bytes);
            }))
            return;
        if (!fetched) {
            std::fprintf(stderr, "CheckNewVersion Fail\n");
            return;
        }
        announcement = parseVersionReply(buffer.bytes, sizeof buffer.bytes);
    }
    if (announcement)
        callProgram([&] { announceNewVersion(announcement->caption, announcement->text); });
}

VLR_THREAD startVersionCheck()
{
    return startLookupThread(runVersionCheck);
}

} // namespace vlr
