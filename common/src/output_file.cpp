/*
 * Writes a file under a hidden partial name in its destination folder and gives it the final name
 * only at the end. open checks the final path, creates and holds a uniquely named partial, and
 * clears dead partials of other writers. write and writeAt fill the partial through a buffer,
 * finish flushes and syncs it, and commit renames it into place; commit needs finish first. The
 * first failure is kept in stage_ and reason_, and every later step then returns false. An
 * uncommitted partial is removed by discard or the destructor.
 */
#include "common/output_file.h"

#include "common/fd_io.h"
#include "common/utf8.h"
#include "output_file_system.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <unistd.h>

namespace vlr {

namespace {

namespace fs = std::filesystem;

constexpr size_t kBufferBytes = 128 * 1024; // few system calls, and a full disk still shows early
// Six characters from the 62 alphanumerics make each partial's name unique; isPartialName and
// isPartialNameOf expect exactly this many.
constexpr size_t kRandomChars = 6;
constexpr size_t kMostNameBytes = 255; // a name's limit on the common file systems
constexpr int kCreateTries = 16;

// "." + stem + marker: the stem cut (whole characters) so that the partial name stays within the limit.
std::string partialPrefix(const fs::path& final)
{
    const std::string stem = final.stem().string();
    // For a final name with extension ".wav", fixed is the marker length plus 11 (the dot, six
    // random characters and four extension bytes). The stem gets whatever remains of the 255
    // bytes, or nothing.
    const size_t fixed = 1 + kPartialMarker.size() + kRandomChars + final.extension().string().size();
    const size_t room = fixed < kMostNameBytes ? kMostNameBytes - fixed : 0;
    return "." + cutUtf8(stem, room) + std::string(kPartialMarker);
}

std::string randomPart()
{
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // The last index leaves out the array's terminating NUL, so picks range over exactly 62
    // characters.
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string part;
    for (size_t i = 0; i < kRandomChars; ++i)
        part += kChars[pick(random)];
    return part;
}

bool isAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

bool isPartialNameOf(const fs::path& candidate, const fs::path& final)
{
    const std::string name = candidate.filename().string();
    const std::string prefix = partialPrefix(final);
    const std::string extension = final.extension().string();
    if (name.size() != prefix.size() + kRandomChars + extension.size()
        || name.compare(0, prefix.size(), prefix)
        || name.compare(prefix.size() + kRandomChars, std::string::npos, extension))
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + kRandomChars; ++i)
        if (!isAlnum(name[i]))
            return false;
    return true;
}

bool isPartialName(const fs::path& candidate)
{
    const std::string name = candidate.filename().string();
    const std::string extension = candidate.extension().string();
    const size_t marker = name.rfind(kPartialMarker);
    if (name.empty() || name[0] != '.' || marker == std::string::npos
        || name.size() != marker + kPartialMarker.size() + kRandomChars + extension.size())
        return false;
    for (size_t i = marker + kPartialMarker.size(); i < marker + kPartialMarker.size() + kRandomChars; ++i)
        if (!isAlnum(name[i]))
            return false;
    return true;
}

OutputFile::~OutputFile()
{
    if (!committed_)
        discard();
}

// A link given way only where asked; anything else that is not a regular file is refused.
static bool refused(const fs::path& path, bool replaceLink, bool& exists, std::string& why)
{
    // This tells a link from other refusals by the wording of refusedAt's reason. exists stays
    // set, so open still treats a link as an existing file.
    return outputfs::refusedAt(path, exists, why)
        && !(replaceLink && exists && why.find("symbolic link") != std::string::npos);
}

bool OutputFile::open(const fs::path& path, bool overwrite, bool replaceLink)
{
    // Any previous file is discarded before committed_ is reset. An earlier committed file
    // therefore keeps its name, while an uncommitted partial is removed.
    discard();
    committed_ = false;
    identity_ = {};
    partial_.clear();
    size_ = 0;
    stage_ = Stage::None;
    reason_.clear();
    path_ = path;
    overwrite_ = overwrite;
    replaceLink_ = replaceLink;
    if (path.empty() || !path.has_filename())
        return fail(Stage::Create, "no file name");
    bool exists = false;
    std::string why;
    if (refused(path, replaceLink, exists, why))
        return fail(Stage::Create, why);
    if (exists && !overwrite)
        return fail(Stage::Create, "exists");
    const fs::path folder = path.parent_path();
    const std::string prefix = partialPrefix(path);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        partial_ = folder / (prefix + randomPart() + path.extension().string());
        bool taken = false; // the random name is in use: another one
        fd_ = outputfs::createHeld(partial_, taken, why);
        // Only a taken name is retried, and any other error fails at once. With kCreateTries at
        // 16, sixteen taken names in a row fail.
        if (fd_ < 0 && (!taken || attempt + 1 == kCreateTries)) {
            partial_.clear();
            return fail(Stage::Create, why);
        }
    }
    identity_ = identityOf(fd_);
    if (exists)
        outputfs::copyPermissions(fd_, path);
    // This runs after our own partial is created and held, so a writer that scans in between sees
    // ours as live.
    if (!clearStalePartials()) {
        discard();
        return fail(Stage::Create, "is being written by another rip");
    }
    buffer_.reserve(kBufferBytes);
    return true;
}

// Partials of the same final name: a live one means another writer (refused); dead ones are removed.
bool OutputFile::clearStalePartials()
{
    std::error_code ec;
    const fs::path folder = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
    bool alone = true;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& other = it->path();
        if (other.filename() != partial_.filename() && isPartialNameOf(other, path_)
            && outputfs::heldElsewhere(other))
            alone = false;
    }
    return alone;
}

bool OutputFile::write(const void* data, size_t size)
{
    if (failed() || fd_ < 0 || finished_)
        return failed() ? false : fail(Stage::Write, "not open for writing");
    const auto* bytes = static_cast<const unsigned char*>(data);
    // With 100 KiB buffered, a 40 KiB write passes 128 KiB, so the 100 KiB go out first and the 40
    // KiB are buffered. A write of 128 KiB or more goes straight out after the flush, which keeps
    // the bytes in order.
    if (buffer_.size() + size > kBufferBytes && !flush())
        return false;
    size_ += size;
    if (size >= kBufferBytes)
        return writeAll(fd_, bytes, size) || fail(Stage::Write, errno);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
}

bool OutputFile::writeAt(uint64_t offset, const void* data, size_t size)
{
    if (failed() || fd_ < 0 || finished_)
        return failed() ? false : fail(Stage::Write, "not open for writing");
    // With size_ at 1000, a 10-byte rewrite at 990 is allowed and one at 995 is refused. Flushing
    // first stops a later flush from overwriting the rewrite.
    if (offset + size > size_)
        return fail(Stage::Write, "a rewrite past the end of the file");
    return flush() && (writeAllAt(fd_, data, size, offset) || fail(Stage::Write, errno));
}

bool OutputFile::flush()
{
    if (buffer_.empty())
        return true;
    const bool ok = writeAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok || fail(Stage::Write, errno);
}

bool OutputFile::finish()
{
    if (failed() || fd_ < 0 || finished_)
        return failed() ? false : finished_;
    if (!flush())
        return false;
    // Some file systems report a failed write only when the data goes out: fsync says so.
    if (::fsync(fd_) != 0)
        return fail(Stage::Write, errno);
    finished_ = true;
    // POSIX keeps the descriptor and its hold. On Windows this closes it and leaves fd_ at -1.
    outputfs::releaseForRewrite(fd_);
    return true;
}

bool OutputFile::commit(bool replaceEarlier)
{
    if (failed() || committed_)
        return committed_;
    if (!finished_)
        return fail(Stage::Write, "placed before it was finished");
    bool exists = false;
    std::string why;
    // Something that took the final name's place meanwhile (a link, a FIFO) is left alone.
    if (refused(path_, replaceLink_, exists, why))
        return fail(Stage::Write, why);
    // An earlier file is replaced only when open allowed overwriting and the caller asks for it.
    // Otherwise the rename refuses a name that is already in use.
    if (!outputfs::renameOver(fd_, partial_, path_, overwrite_ && replaceEarlier, why))
        return fail(Stage::Write, why);
    committed_ = true;
    return true;
}

void OutputFile::discard()
{
    closeDescriptor();
    if (!committed_ && !partial_.empty())
        removeIfSame(partial_, identity_);
    finished_ = false;
    buffer_.clear();
}

void OutputFile::closeDescriptor()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool OutputFile::fail(Stage stage, std::string reason)
{
    // Only the first failure is recorded. Later ones return false without replacing its stage or
    // reason.
    if (stage_ == Stage::None) {
        stage_ = stage;
        reason_ = std::move(reason);
    }
    return false;
}

bool OutputFile::fail(Stage stage, int error)
{
    return fail(stage, std::strerror(error));
}

bool writeWholeFile(
    const fs::path& path, std::string_view text, bool overwrite, std::string& error, bool replaceLink)
{
    OutputFile file;
    if (file.open(path, overwrite, replaceLink) && file.write(text.data(), text.size()) && file.finish()
        && file.commit())
        return true;
    // The reason is the first failure of whichever step stopped the chain; the destructor then
    // removes the partial.
    error = path.string() + ": " + file.reason();
    return false;
}

} // namespace vlr
