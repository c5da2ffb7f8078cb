// The output file of a rip: a buffered byte stream whose every write and the close are checked, each
// answering true or false with the reason in error() (the converter's ThrowingOutputFile throws instead).
// It is opened only as a regular file (never through a link, never a FIFO or device); a rip that
// fails takes its partial file away again.
#pragma once

#include "common/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vlr {

class CheckedOutputFile {
public:
    CheckedOutputFile() = default;
    ~CheckedOutputFile(); // a file still open here belongs to a failed rip: discarded
    CheckedOutputFile(const CheckedOutputFile&) = delete;
    CheckedOutputFile& operator=(const CheckedOutputFile&) = delete;

    // Creates the file at path; a regular file of that name is replaced only with overwrite.
    // False, with error() set, when it cannot.
    bool create(const char* path, bool overwrite);
    // Appends size bytes; false, with error() set, when not all of them were taken.
    bool write(const void* data, size_t size);
    // Replaces bytes already written (a header whose sizes are known only at the end).
    bool rewrite(uint64_t offset, const void* data, size_t size);
    // Flushes and closes, keeping the file; false, with error() set and the file removed, when the
    // data did not all reach it.
    bool close();
    // Closes and removes the file this object created (never one that replaced it meanwhile).
    void discard();

    // "Unable to create|write <path>: <reason>"; empty while nothing failed.
    const std::string& error() const { return error_; }

private:
    bool fail(const char* what, const std::string& reason);

    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_; // the stream's, so sector-sized writes seldom reach the system
    std::string path_;
    std::string error_;
    bool created_ = false; // the file at path_ is ours to remove
    FileIdentity identity_;
};

} // namespace vlr
