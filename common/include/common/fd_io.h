// Whole reads and writes on a descriptor: the one place that retries after a signal (EINTR) and treats a
// write that takes nothing as a failure, so no caller loops by hand.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlr {

// Writes all size bytes at the descriptor's position. False with errno set when not all were taken
// (ENOSPC when the system took none without saying why).
bool writeAll(int fd, const void* data, size_t size);

// The same at offset, leaving the descriptor's position where it was.
bool writeAllAt(int fd, const void* data, size_t size, uint64_t offset);

// Reads size bytes at offset; the count read, which is less only at the end of the file, or -1 with errno
// set.
long long readAllAt(int fd, void* data, size_t size, uint64_t offset);

} // namespace vlr
