// Start and stop of the CDDB library; the lookups arrive with the CDDB client.
#include "quenby.h"

extern "C" {
QUENBY_API int32_t QUENBYCALL CDDB_OnInit()
{
    return 1;
}
QUENBY_API void QUENBYCALL CDDB_OnExit() {}
QUENBY_API int32_t QUENBYCALL GetCDDB_from_local(char, DISCINFO*)
{
    return 0;
}
QUENBY_API int32_t QUENBYCALL GetCDDB_from_internet(char, DISCINFO*)
{
    return 0;
}
QUENBY_API int32_t QUENBYCALL ReadFile_from_internet(const char*, const char*, char* buffer, int32_t size)
{
    if (buffer && size > 0)
        buffer[0] = 0;
    return 0;
}
}
