// The library's diagnostics: one line on standard error each, never seen by the user.
#pragma once

#include <cstdarg>
#include <cstdio>

namespace quenby {

#if defined(__MINGW32__)
// mingw checks "printf" formats by the Microsoft runtime's rules; the C99 ones (%zu) are what it prints here.
__attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
inline void
warn(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "Quenby_DLL: %s\n", line);
}

} // namespace quenby
