// The one way a file that Vellora makes reaches its name: track files of every rip, conversions, logs, cue
// sheets and tag rewrites. The file is written under a partial name in its destination folder,
//
//     .<stem>.vellora-partial-XXXXXX<extension>      e.g. ".01 Intro.vellora-partial-a8Kq2z.flac"
//
// (hidden, six random letters or digits, the extension kept so that tools that go by it still work), every
// write checked, synced, and renamed over the final name only when complete. A file that fails or is
// abandoned takes its partial away again (only while the name still stands for the file we made), and an
// earlier file at the final name stays as it was. Nothing is written through a symbolic link or into a
// FIFO, device or folder.
//
// While a writer has its partial open, it holds it (an advisory lock on POSIX, a share mode on Windows):
// a second writer for the same final name sees that and refuses ("is being written by another rip")
// instead of racing it. A partial that nobody holds was left by a writer that died (kill -9, a power cut):
// the next writer for that name removes it, if it is a regular file owned by this user.
//
// Failures are results: every call answers false once anything failed, and the first reason is kept.
#pragma once

#include "common/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vlr {

// The marker between a final name's stem and the random part of its partial names.
inline constexpr std::string_view kPartialMarker = ".vellora-partial-";

// Whether `candidate` (a name or path; only its last component counts) is a partial name of `final`.
bool isPartialNameOf(const std::filesystem::path& candidate, const std::filesystem::path& final);
// Whether it is a partial name of any final name.
bool isPartialName(const std::filesystem::path& candidate);

class OutputFile {
public:
    enum class Stage { None, Create, Write };

    OutputFile() = default;
    ~OutputFile(); // not committed: the partial goes, an earlier file stays
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts the file that will be `path`. Refused (false) when something other than a regular file is at
    // path, when a regular file is there and overwrite is false, when another writer is writing it, or
    // when the partial cannot be made. With replaceLink, a symbolic link at path counts as a file to replace:
    // the link itself gives way, nothing is written where it points (the local CDDB store's entries).
    bool open(const std::filesystem::path& path, bool overwrite, bool replaceLink = false);
    // Appends (buffered) / overwrites bytes already written (a header completed at the end).
    bool write(const void* data, size_t size);
    bool writeAt(uint64_t offset, const void* data, size_t size);
    // Everything written reaches the disk (flush, sync). The file keeps its partial name, workingPath(),
    // where it may still be changed by name (tags) before commit().
    bool finish();
    // Gives the finished file its final name. replaceEarlier false (or a file opened without overwrite)
    // never replaces a file that is there by then: that is a failure, and the earlier file stays.
    bool commit(bool replaceEarlier = true);
    // Gives up the file: the partial is removed, an earlier file at path stays.
    void discard();

    bool isOpen() const { return fd_ >= 0 || finished_; }
    bool committed() const { return committed_; }
    uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& workingPath() const { return partial_; }

    bool failed() const { return stage_ != Stage::None; }
    Stage failedAt() const { return stage_; } // Create: nothing was written; Write: writing or placing
    // Why, without the path: "No space left on device", "exists", "is a symbolic link (not written through)".
    const std::string& reason() const { return reason_; }

private:
    bool fail(Stage stage, std::string reason);
    bool fail(Stage stage, int error);
    bool flush();
    bool clearStalePartials();
    void closeDescriptor();

    int fd_ = -1;
    std::filesystem::path path_;
    std::filesystem::path partial_;
    bool overwrite_ = false;
    bool replaceLink_ = false;
    bool finished_ = false;
    bool committed_ = false;
    FileIdentity identity_;
    std::vector<unsigned char> buffer_;
    uint64_t size_ = 0;
    Stage stage_ = Stage::None;
    std::string reason_;
};

// A small file (log, cue sheet, database entry) written whole through OutputFile. False with the reason,
// the path named ("<path>: <reason>"), when it was not; an earlier file then stays as it was.
bool writeWholeFile(const std::filesystem::path& path, std::string_view text, bool overwrite,
    std::string& error, bool replaceLink = false);

} // namespace vlr
