// Windows test builds only: the file size limit of test_support.h has no Windows counterpart. Setting one
// fails, so a test that needs it fails instead of passing unchecked.
#pragma once

#include <csignal>
#include <cstdint>

#define RLIMIT_FSIZE 1
#ifndef SIGXFSZ
#define SIGXFSZ 25
#endif

typedef uint64_t rlim_t;
struct rlimit {
    rlim_t rlim_cur;
    rlim_t rlim_max;
};

inline int getrlimit(int, rlimit* limit)
{
    limit->rlim_cur = limit->rlim_max = ~rlim_t(0);
    return 0;
}

inline int setrlimit(int, const rlimit*)
{
    return -1;
}
