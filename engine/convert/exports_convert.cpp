// Exports: file conversion through the converter library.
#include "vlr_dll.h"

#include "convert/file_conversion.h"
#include "frame/export_guard.h"

extern "C" {

// Each call starts the converter, converts source to destination with the callback passed through
// unchanged, and stops it again. The result is 0 when the converter does not start.
VLR_API int32_t VLRCALL VLRDLL_WAV_to_MP3(
    const char* source, const char* destination, ProgressCallback progress)
{
    return vlr::guarded(0, [&] {
        return vlr::convertFile(
            vlr::converterLibrary(), vlr::ConversionKind::WavToMp3, source, destination, progress);
    });
}

// The same as the export above, in the MP3-to-WAV direction.
VLR_API int32_t VLRCALL VLRDLL_MP3_to_WAV(
    const char* source, const char* destination, ProgressCallback progress)
{
    return vlr::guarded(0, [&] {
        return vlr::convertFile(
            vlr::converterLibrary(), vlr::ConversionKind::Mp3ToWav, source, destination, progress);
    });
}

} // extern "C"
