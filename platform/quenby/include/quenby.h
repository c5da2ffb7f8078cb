// CDDB client and web fetch: disc titles from the local store or a CDDB server, small files over HTTP.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define QUENBYCALL __stdcall
#else
#define QUENBYCALL
#endif

#if defined(_WIN32)
#if defined(QUENBY_BUILD)
#define QUENBY_API __declspec(dllexport)
#else
#define QUENBY_API __declspec(dllimport)
#endif
#else
#define QUENBY_API __attribute__((visibility("default")))
#endif

// A disc record as the lookups fill it. The engine reads only `titles` and `titleCount`.
// discId and trackCount are set once the disc is identified, also when no entry is found; the rest only
// when one is. The title texts and their array belong to the library and stay valid on the calling
// thread until its next lookup.
struct DISCINFO {
    uint32_t discId; // 0: freedb disc id
    uint32_t trackCount; // 4: tracks on the disc, one title each
    char category[32]; // 8: where the entry is filed, zero-terminated
    char reserved0[44]; // 40
    char** titles; // 84 on 32-bit builds: track titles, in track order
#if UINTPTR_MAX == 0xFFFFFFFFu
    char reserved1[52]; // 88
#else
    char reserved1[48]; // 96
#endif
    uint32_t titleCount; // 140 on 32-bit builds (144 on 64-bit)
#if UINTPTR_MAX == 0xFFFFFFFFu
    char reserved2[8]; // 144
#else
    char reserved2[4]; // 148
#endif
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(
    offsetof(DISCINFO, titles) == 84 && offsetof(DISCINFO, titleCount) == 140 && sizeof(DISCINFO) == 152);
#else
static_assert(
    offsetof(DISCINFO, titles) == 88 && offsetof(DISCINFO, titleCount) == 144 && sizeof(DISCINFO) == 152);
#endif

// How a server lookup ended.
enum {
    QUENBY_LOOKUP_FOUND = 1,
    QUENBY_LOOKUP_NOT_FOUND = 2, // the server knows no such disc
    QUENBY_LOOKUP_UNREACHABLE = 3, // no connection, no answer, or a broken one
    QUENBY_LOOKUP_REFUSED = 4, // the server answered with a refusal (greeting, query or read)
    QUENBY_LOOKUP_NO_SERVER = 5, // the configured host or port is unusable
    QUENBY_LOOKUP_NO_DISC = 6 // the disc in the drive could not be identified
};

extern "C" {
QUENBY_API int32_t QUENBYCALL CDDB_OnInit();
QUENBY_API void QUENBYCALL CDDB_OnExit();
// Both identify the disc in the drive themselves. Nonzero when titles were found.
QUENBY_API int32_t QUENBYCALL GetCDDB_from_local(char drive, DISCINFO* info);
QUENBY_API int32_t QUENBYCALL GetCDDB_from_internet(char drive, DISCINFO* info);
// The same lookup; *outcome (when not null) receives one of the QUENBY_LOOKUP_ codes below, so a caller
// can tell "not found" from "no server to ask".
QUENBY_API int32_t QUENBYCALL GetCDDB_from_internet_ex(char drive, DISCINFO* info, int32_t* outcome);
// HTTP GET of http://host/path; the answer, cut to fit, zero-terminated in buffer. Nonzero when fetched.
QUENBY_API int32_t QUENBYCALL ReadFile_from_internet(
    const char* host, const char* path, char* buffer, int32_t size);
}
