// The output file of a rip: a buffered byte stream whose every write and the close are checked.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace vlr {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // a file still open here belongs to a failed rip: closed, result ignored
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates (or truncates) the file at path. False, with the reason on stderr, when it cannot.
    bool create(const char* path);
    // Appends size bytes; false, with the reason on stderr, when not all of them were taken.
    bool write(const void* data, size_t size);
    // Flushes and closes; false, with the reason on stderr, when the data did not all reach the file.
    bool close();

private:
    void report(const char* what) const;

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_; // the stream's, so sector-sized writes seldom reach the system
    std::string path_;
};

} // namespace vlr
