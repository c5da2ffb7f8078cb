/*
 * Implements TagLib's IOStream over a file descriptor using positioned reads and writes
 * (readAllAt/writeAllAt), so TagLib's block reads, writes and in-place inserts all go through
 * calls whose results are checked. fail() keeps the first failure's errno in error_. After that,
 * writeAt refuses every further write, so a failed save stops changing the file, and finish()
 * reports the error or flushes with fsync. insert grows or shrinks the file by moving its tail
 * with moveTail, then writes the new bytes and truncates when the file got shorter. The position
 * TagLib sees lives in position_ and only moves through reads, writes, inserts and seek.
 */
#include "tags/descriptor_stream.h"

#include "common/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vlr {

namespace {
// The largest piece moveTail copies at once is 1 MiB, so moving the audio behind a grown tag needs
// at most that much memory however large the file is.
constexpr uint64_t kMoveChunk = 1 << 20;
} // namespace

DescriptorStream::DescriptorStream(int fd, std::string name, bool readOnly)
    : fd_(fd)
    , name_(std::move(name))
    , readOnly_(readOnly)
{ }

DescriptorStream::~DescriptorStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Only the first error is kept, so finish() reports the cause and not a later consequence. A zero
// code is stored as EIO so the failure still counts.
void DescriptorStream::fail(int error)
{
    if (error_ == 0)
        error_ = error ? error : EIO;
}

bool DescriptorStream::readAt(uint64_t offset, unsigned char* data, size_t size)
{
    const long long got = readAllAt(fd_, data, size, offset);
    if (got == static_cast<long long>(size))
        return true;
    fail(got < 0 ? errno : EIO); // the file ended before the bytes it claimed
    return false;
}

bool DescriptorStream::writeAt(uint64_t offset, const unsigned char* data, size_t size)
{
    // Once any failure is recorded, no write goes further. The file stays as it was at the first
    // failure instead of being written around a hole.
    if (readOnly_ || error_) {
        fail(EBADF);
        return false;
    }
    if (writeAllAt(fd_, data, size, offset))
        return true;
    fail(errno);
    return false;
}

bool DescriptorStream::resize(uint64_t size)
{
#ifdef _WIN32
    // _chsize_s returns the error code itself rather than setting errno, hence result goes to
    // fail().
    const int result = _chsize_s(fd_, static_cast<long long>(size));
    if (result == 0)
        return true;
    fail(result);
#else
    if (::ftruncate(fd_, static_cast<off_t>(size)) == 0)
        return true;
    fail(errno);
#endif
    return false;
}

TagLib::ByteVector DescriptorStream::readBlock(unsigned long length)
{
    const long size = this->length();
    // Reading at or past the end gives an empty vector. A request is cut to the bytes left: 4096
    // asked at position 1000 of a 3000-byte file reads 2000.
    if (length == 0 || position_ >= size)
        return {};
    const auto want = static_cast<unsigned long>(std::min<long>(static_cast<long>(length), size - position_));
    TagLib::ByteVector bytes(static_cast<unsigned int>(want));
    if (!readAt(static_cast<uint64_t>(position_), reinterpret_cast<unsigned char*>(bytes.data()), want))
        return {};
    position_ += static_cast<long>(want);
    return bytes;
}

void DescriptorStream::writeBlock(const TagLib::ByteVector& data)
{
    // The position only advances when the whole block was written.
    if (writeAt(static_cast<uint64_t>(position_), reinterpret_cast<const unsigned char*>(data.data()),
            data.size()))
        position_ += static_cast<long>(data.size());
}

bool DescriptorStream::moveTail(uint64_t from, uint64_t to, uint64_t end)
{
    // The buffer is sized to the bytes to move, capped at kMoveChunk. min(from, end) keeps the
    // subtraction from wrapping when from lies past the end.
    std::vector<unsigned char> chunk(static_cast<size_t>(std::min(kMoveChunk, end - std::min(from, end))));
    if (to > from) { // towards the end: from the back, so nothing is overwritten before it was read
        for (uint64_t at = end; at > from;) {
            const uint64_t n = std::min(kMoveChunk, at - from);
            at -= n;
            if (!readAt(at, chunk.data(), n) || !writeAt(at + (to - from), chunk.data(), n))
                return false;
        }
        return true;
    }
    // Towards the start the copy runs front to back, so each chunk lands on bytes that were
    // already read.
    for (uint64_t at = from; at < end;) {
        const uint64_t n = std::min(kMoveChunk, end - at);
        if (!readAt(at, chunk.data(), n) || !writeAt(at - (from - to), chunk.data(), n))
            return false;
        at += n;
    }
    return true;
}

// Example: in a 100-byte file, 10 bytes at 20 replacing 4 give tail 24 and newTail 30, so bytes
// 24..100 move to 30..106 before the data is written at 20. With 2 bytes replacing 4, the tail
// moves to 22 and the file is cut to 98.
void DescriptorStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace)
{
    const auto end = static_cast<uint64_t>(length());
    const uint64_t tail = std::min<uint64_t>(end, uint64_t(start) + replace);
    const uint64_t newTail = uint64_t(start) + data.size();
    if (newTail != tail && !moveTail(tail, newTail, end))
        return;
    if (!writeAt(start, reinterpret_cast<const unsigned char*>(data.data()), data.size()))
        return;
    // Only a shrinking insert leaves stale bytes past the new end; a growing one already extended
    // the file by writing beyond it.
    if (newTail < tail)
        resize(end - (tail - newTail));
    // TagLib continues right after the inserted bytes.
    position_ = static_cast<long>(newTail);
}

void DescriptorStream::removeBlock(unsigned long start, unsigned long length)
{
    insert(TagLib::ByteVector(), start, length);
}

void DescriptorStream::seek(long offset, Position p)
{
    // A negative result is clamped to 0. A position past the end is kept, and readBlock then
    // returns nothing.
    const long base = p == Beginning ? 0 : p == Current ? position_ : length();
    position_ = std::max(0L, base + offset);
}

long DescriptorStream::length()
{
    struct stat st { };
    // The size comes from fstat on every call, so it follows the moves and truncations insert
    // made. On failure the error is kept and 0 is reported.
    if (::fstat(fd_, &st) != 0) {
        fail(errno);
        return 0;
    }
    return static_cast<long>(st.st_size);
}

void DescriptorStream::truncate(long length)
{
    if (readOnly_)
        fail(EBADF);
    else
        resize(static_cast<uint64_t>(std::max(0L, length)));
}

bool DescriptorStream::finish(std::string& reason)
{
    // fsync runs only when every write succeeded and the stream can write; a read-only stream
    // without errors returns true at once.
    if (error_ == 0 && !readOnly_ && ::fsync(fd_) != 0)
        fail(errno);
    if (error_ == 0)
        return true;
    reason = std::string("the tags could not be written: ") + std::strerror(error_);
    return false;
}

} // namespace vlr
