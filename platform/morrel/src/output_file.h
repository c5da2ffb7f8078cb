// The destination file of one conversion. Nothing is created before open(); a file that is destroyed
// without close() is incomplete and is removed, unless the caller keeps it (a stopped conversion).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/types.h>

namespace morrel {

class OutputFile {
public:
    explicit OutputFile(std::string path)
        : path_(std::move(path))
    { }
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the file, replacing one of that name.
    void open();
    bool isOpen() const { return file_ != nullptr; }
    void write(const void* data, size_t size);
    // Overwrites bytes already written, then carries on at the end.
    void writeAt(uint64_t offset, const void* data, size_t size);
    // Closes the file and keeps it, complete or not; every failure throws.
    void close();
    uint64_t size() const { return size_; }
    const std::string& path() const { return path_; }

private:
    [[noreturn]] void fail(const char* what) const;
    void removeIncomplete();

    std::string path_;
    FILE* file_ = nullptr;
    uint64_t size_ = 0;
    bool regular_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace morrel
