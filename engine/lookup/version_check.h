// The new-version check: fetch /version.txt from the product's web server and, when it names another
// version, hand its announcement to the notifier.
#pragma once

#include "vlr_dll.h"

#include <cstddef>
#include <optional>
#include <string>

namespace vlr {

inline constexpr size_t kVersionReplySize = 4096;
// The engine's own version code, compared with the first three characters of the reply.
inline constexpr const char* kVersionCode = "100";

struct VersionAnnouncement {
    std::string caption; // line 2 (a carriage return before its line feed stays part of it)
    std::string text; // everything after the second line feed
};

// The announcement a reply asks for; nullopt for fewer than two line feeds or the engine's own
// version. Reads no further than size bytes, even without a terminator.
std::optional<VersionAnnouncement> parseVersionReply(const char* reply, size_t size);

// VELLORA_VERSION_HOST (host[:port]) when set, else the build setting.
std::string versionHost();

// Starts the thread; its handle or 0.
VLR_THREAD startVersionCheck();

// The check itself, on the calling thread.
void runVersionCheck();

} // namespace vlr
