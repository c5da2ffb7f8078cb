// WAV/MP3 file converter.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// Only 32-bit Windows uses __stdcall; 64-bit Windows and other platforms keep the default
// convention.
#define MORRELCALL __stdcall
#else
#define MORRELCALL
#endif

#if defined(_WIN32)
#if defined(MORREL_BUILD)
// Exported while building the library, imported by its users.
#define MORREL_API __declspec(dllexport)
#else
#define MORREL_API __declspec(dllimport)
#endif
#else
// Elsewhere the functions stay visible from the shared library even under hidden default
// visibility.
#define MORREL_API __attribute__((visibility("default")))
#endif

// Percent of the source consumed; nonzero to go on, 0 to stop.
typedef int32_t(MORRELCALL* MorrelProgress)(uint32_t percent);

extern "C" {
MORREL_API int32_t MORRELCALL Morrel_OnInit();
MORREL_API int32_t MORRELCALL Morrel_WAV_to_MP3(
    const char* source, const char* destination, MorrelProgress progress);
MORREL_API int32_t MORRELCALL Morrel_MP3_to_WAV(
    const char* source, const char* destination, MorrelProgress progress);
MORREL_API void MORRELCALL Morrel_OnExit();
}
