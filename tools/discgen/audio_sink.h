// Where generated little-endian sectors go: a raw bin, a WAVE file or a FLAC file.
#pragma once

#include "discgen.h"

#include <cstdint>
#include <memory>
#include <string>

namespace discgen {

class SectorSink {
public:
    virtual ~SectorSink() = default;
    virtual void write(const uint8_t* data, size_t size) = 0; // whole sample frames
    virtual void close() = 0;
};

// bytes: what the file will hold (WAVE and FLAC headers state it up front). Throws on failure.
std::unique_ptr<SectorSink> openSink(const std::string& path, Container container, uint64_t bytes);

} // namespace discgen
