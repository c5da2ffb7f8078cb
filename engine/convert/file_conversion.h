// File conversion: each call is one complete start, conversion and stop of the converter library.
#pragma once

#include "vlr_dll.h"

#include <cstdint>

namespace vlr {

// The converter's four entry points; the exports pass the converter library's own.
struct ConverterEntryPoints {
    int32_t (*onInit)();
    int32_t (*wavToMp3)(const char* source, const char* destination, ProgressCallback progress);
    int32_t (*mp3ToWav)(const char* source, const char* destination, ProgressCallback progress);
    void (*onExit)();
};

const ConverterEntryPoints& converterLibrary();

enum class ConversionKind { WavToMp3, Mp3ToWav };

// Start the converter (0 when it does not start: nothing else is called), run the conversion with the
// caller's arguments unchanged, stop the converter whatever happened, return the conversion's result.
int32_t convertFile(const ConverterEntryPoints& converter, ConversionKind kind, const char* source,
    const char* destination, ProgressCallback progress);

} // namespace vlr
