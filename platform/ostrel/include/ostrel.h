// Option store: process-wide options of the engine, keyed by enum_GLOBALOPTION.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#if defined(_WIN32)
#if defined(OSTREL_BUILD)
#define OSTREL_API __declspec(dllexport)
#else
#define OSTREL_API __declspec(dllimport)
#endif
#else
#define OSTREL_API __attribute__((visibility("default")))
#endif

enum enum_GLOBALOPTION : int32_t {
    OPT_MP3_BITRATE = 1, // integer, kbit/s
    OPT_CDDB_HOST = 2, // text
    OPT_CDDB_PORT = 3, // integer
    OPT_CDDB_HELLO = 4, // text "user host" sent in the CDDB greeting
};

class OSTREL_API CGlobalOption {
public:
    CGlobalOption();

    // From now on the option lives in *variable: Set_Int stores there, Get_Int reads there.
    void Register_Int(enum_GLOBALOPTION option, int32_t* variable);
    int32_t Get_Int(enum_GLOBALOPTION option);
    // The text stays valid on the calling thread until its next Get_Str.
    const char* Get_Str(enum_GLOBALOPTION option);
    void Set_Int(enum_GLOBALOPTION option, int32_t value);
    void Set_Str(enum_GLOBALOPTION option, const char* text);

private:
    std::mutex lock_;
    std::map<int32_t, int32_t*> registered_;
    std::map<int32_t, int32_t> ints_;
    std::map<int32_t, std::string> texts_;
};

extern OSTREL_API CGlobalOption g_GlobalOption;
