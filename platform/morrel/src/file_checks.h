// Checks made on the two paths before any byte is read or written.
#pragma once

#include <string>

namespace morrel {

// The source must be an existing regular file: a FIFO or a device could block or never end.
void requireRegularSource(const std::string& source);

// Writing the destination would destroy the source when both name the same file (also through a link).
void refuseSameFile(const std::string& source, const std::string& destination);

} // namespace morrel
