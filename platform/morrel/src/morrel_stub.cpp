// Placeholder until the converter lands.
#include "morrel.h"

extern "C" {
// Init reports success, but both conversions return 0 without touching either path, and exit does
// nothing.
MORREL_API int32_t MORRELCALL Morrel_OnInit()
{
    return 1;
}
MORREL_API int32_t MORRELCALL Morrel_WAV_to_MP3(const char*, const char*, MorrelProgress)
{
    return 0;
}
MORREL_API int32_t MORRELCALL Morrel_MP3_to_WAV(const char*, const char*, MorrelProgress)
{
    return 0;
}
MORREL_API void MORRELCALL Morrel_OnExit() {}
}
