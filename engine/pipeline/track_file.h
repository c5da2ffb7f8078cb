// The file a pipeline worker writes: opened through the one output opener, buffered, every write checked,
// with the random access the formats need to complete their headers at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vlr {

class TrackFile {
public:
    TrackFile() = default;
    ~TrackFile(); // a file still open here is closed; nothing is removed
    TrackFile(const TrackFile&) = delete;
    TrackFile& operator=(const TrackFile&) = delete;

    // Throws std::runtime_error naming the file when it cannot be opened.
    void open(const std::filesystem::path& path, bool overwrite);
    // Appends; throws on failure (a full disk shows here or at the next flush).
    void write(const void* data, size_t size);
    // Overwrites bytes already written (e.g. a header) without moving the end.
    void writeAt(uint64_t offset, const void* data, size_t size);
    uint64_t size() const { return size_; }
    // Flushes and closes; throws when the data did not all reach the file.
    void close();
    // Closes without checking and deletes the file; for a track that failed.
    void discard();

    const std::filesystem::path& path() const { return path_; }

private:
    void flush();
    [[noreturn]] void fail(const char* what, int error) const;

    int fd_ = -1;
    std::filesystem::path path_;
    std::vector<uint8_t> buffer_;
    uint64_t size_ = 0; // bytes written, buffered ones included
};

} // namespace vlr
