// Windows build only (included ahead of every source): the few POSIX names the shared sources use, in
// terms of the C runtime and Win32. Whatever needs more than a name lives in a *_win.cpp of its own.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <sys/types.h>

// Every descriptor this code opens is a binary one (no CR LF translation), and none goes to a child.
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
// The file namespace holds no FIFOs whose open could block.
#define O_NONBLOCK 0

#ifdef __cplusplus
extern "C" {
#endif

// Reads and writes at an offset without moving the file position others rely on (overlapped I/O).
ssize_t pread(int fd, void* data, size_t size, off_t offset);
ssize_t pwrite(int fd, const void* data, size_t size, off_t offset);
// Flushes the file's data to the disk.
int fsync(int fd);

// SIGINT and SIGTERM through the C runtime's signal(); the mask and flags have no meaning here.
typedef int sigset_t;
struct sigaction {
    void (*sa_handler)(int);
    sigset_t sa_mask;
    int sa_flags;
};
int sigemptyset(sigset_t* set);
int sigaction(int signal, const struct sigaction* action, struct sigaction* old);

// The environment through the C runtime (an empty value removes a variable there).
static inline int setenv(const char* name, const char* value, int overwrite)
{
    return (!overwrite && getenv(name)) ? 0 : _putenv_s(name, value);
}
static inline int unsetenv(const char* name)
{
    return _putenv_s(name, "");
}

#ifdef __cplusplus
}
#endif
