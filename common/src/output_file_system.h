// What OutputFile needs from the system, one implementation per platform (output_file_system.cpp for
// POSIX, output_file_system_win.cpp for Windows).
#pragma once

#include <filesystem>
#include <string>

namespace vlr::outputfs {

// What stands at path, a link not followed: true with `reason` set for something that is not a regular
// file ("is a symbolic link (not written through)", "is a FIFO, not a regular file", ...) or for a name
// that cannot be looked up ("File name too long"); `exists` tells whether anything is there.
bool refusedAt(const std::filesystem::path& path, bool& exists, std::string& reason);

// Creates partial exclusively (never through a link, only as a regular file) and holds it, so that
// another writer sees it is in use. The descriptor, or -1 with the reason; EEXIST as `exists` true.
int createHeld(const std::filesystem::path& partial, bool& exists, std::string& reason);

// The partial takes the permissions of the earlier file it will replace (POSIX; nothing on Windows).
void copyPermissions(int fd, const std::filesystem::path& earlier);

// A partial of another writer: true when a live writer holds it. One that nobody holds and that this
// user owns is removed (only while the name still stands for the file examined).
bool heldElsewhere(const std::filesystem::path& partial);

// Before the finished file is changed again by its name (tags): Windows must close it, since a file held
// open cannot be opened for writing a second time there. POSIX keeps it, and with it the hold.
void releaseForRewrite(int& fd);

// Renames `from` to `to`, replacing a regular file there only with replace; the descriptor (if still
// open) is closed after (POSIX) or before (Windows) the rename. False with the reason.
bool renameOver(int& fd, const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
    std::string& reason);

} // namespace vlr::outputfs
