// The C library calls a program makes to reach a CD drive, taken over for the emulated device's path:
// open, stat (a block device, major 11 as the SCSI CD-ROM driver's), ioctl (the CD-ROM ioctls,
// CDROM_SEND_PACKET and SG_IO), and read/lseek on it. Everything else goes to the real functions.
#undef _FORTIFY_SOURCE
#include "drive.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <map>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

// C linkage and default visibility give these definitions the C library's symbol names, so they
// take its calls when this library is loaded ahead of it.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using emudrive::Drive;

// Calls the emulation makes itself (its description, its disc's files) go straight through.
thread_local int t_depth = 0;
// Marks the emulation's own work: while t_depth is nonzero, isDevice() answers false, so the file
// calls Drive::current() makes reach the real functions instead of coming back here.
struct Inside {
    Inside() { ++t_depth; }
    ~Inside() { --t_depth; }
};

// RTLD_NEXT finds the next definition after this library, the one the call would reach without it;
// callers keep it in a function-local static.
template<typename F> F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The descriptors open on the emulated device, with their read position.
std::mutex g_fdLock;
// Counts emulated descriptors so emulatedFd() can skip the mutex on unrelated read, close and
// ioctl calls while none is open.
std::atomic<int> g_openCount { 0 };
std::map<int, uint64_t>& fds()
{
    // Allocated and never freed, so the map is not destroyed at exit and close() calls made during
    // static destruction still find it.
    static auto* map = new std::map<int, uint64_t>;
    return *map;
}

bool emulatedFd(int fd)
{
    if (g_openCount.load(std::memory_order_relaxed) == 0)
        return false;
    const std::lock_guard lock(g_fdLock);
    return fds().count(fd) != 0;
}

bool isDevice(const char* path)
{
    if (t_depth || !path)
        return false;
    const Inside inside;
    std::unique_lock<std::mutex> lock;
    const Drive* drive = Drive::current(lock);
    // An exact string match against the described device path; any other spelling of it goes to
    // the real functions.
    return drive && drive->device() == path;
}

template<typename Stat> void fillStat(Stat* st)
{
    // Zeroed, then filled in as a block device with major 11, minor 0 and 2048-byte blocks; the
    // template serves both stat and stat64.
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFBLK | 0660;
    st->st_rdev = makedev(11, 0);
    st->st_dev = makedev(0, 5);
    st->st_ino = 0x7e11a;
    st->st_nlink = 1;
    st->st_blksize = 2048;
}

int openDevice(int flags)
{
    {
        // The drive's lock is released at the end of this block, before the real open runs.
        const Inside inside;
        std::unique_lock<std::mutex> lock;
        const Drive* drive = Drive::current(lock);
        // Without O_NONBLOCK the driver insists on a readable disc.
        if (drive && !(flags & O_NONBLOCK) && !drive->ready()) {
            errno = ENOMEDIUM;
            return -1;
        }
    }
    static auto realOpen = real<int (*)(const char*, int, ...)>("open");
    // A real descriptor on /dev/null makes the kernel hand out a number no other file holds, which
    // the real close() later releases; only O_CLOEXEC is passed on. Its read position starts at 0.
    const int fd = realOpen("/dev/null", O_RDWR | (flags & O_CLOEXEC));
    if (fd >= 0) {
        const std::lock_guard lock(g_fdLock);
        fds()[fd] = 0;
        g_openCount.fetch_add(1);
    }
    return fd;
}

mode_t modeArg(int flags, va_list ap)
{
    // The variadic mode is present only with O_CREAT or O_TMPFILE; O_TMPFILE spans several bits,
    // so all of them must match.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

void fixedSense(uint8_t* out, size_t size, const emudrive::Sense& s)
{
    // Fixed-format sense: response code 0x70 and additional length 10 make 18 bytes, cut to size.
    uint8_t sense[18] = {};
    sense[0] = 0x70;
    sense[2] = s.key;
    sense[7] = 10;
    sense[12] = s.asc;
    sense[13] = s.ascq;
    std::memcpy(out, sense, std::min(size, sizeof sense));
}

// The drive's answer, after the time its reading takes (spent without holding the drive).
emudrive::CommandResult runCommand(
    std::unique_lock<std::mutex>& lock, Drive& drive, const uint8_t* cdb, uint8_t* buffer, size_t length)
{
    const emudrive::CommandResult r = drive.command(cdb, buffer, length);
    // Sleeping without the drive's lock lets other threads use the drive meanwhile; the lock stays
    // released on return, so the caller must not touch the drive afterwards.
    if (r.delayUs) {
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(r.delayUs));
    }
    return r;
}

int deviceIoctl(unsigned long request, void* arg)
{
    const Inside inside;
    std::unique_lock<std::mutex> lock;
    Drive* drive = Drive::current(lock);
    // With no described drive the descriptor stays open, but its ioctls fail with EIO.
    if (!drive) {
        errno = EIO;
        return -1;
    }
    if (request == CDROM_SEND_PACKET) {
        auto* cgc = static_cast<cdrom_generic_command*>(arg);
        const emudrive::CommandResult r = runCommand(lock, *drive, cgc->cmd, cgc->buffer, cgc->buflen);
        if (r.good) {
            cgc->stat = 0;
            return 0;
        }
        // Sense goes only to a caller-supplied buffer; stat carries -EIO and the call fails with
        // errno EIO.
        if (cgc->sense)
            fixedSense(reinterpret_cast<uint8_t*>(cgc->sense), 18, r.sense);
        cgc->stat = -EIO;
        errno = EIO;
        return -1;
    }
    if (request == SG_IO) {
        auto* h = static_cast<sg_io_hdr_t*>(arg);
        if (h->interface_id != 'S' || h->cmd_len > 16 || !h->cmdp) {
            errno = EINVAL;
            return -1;
        }
        // The CDB is copied into a zeroed 16-byte array so handlers reading fixed offsets past a
        // short cmd_len see zeros; with no data buffer the length passed is 0.
        uint8_t cdb[16] = {};
        std::memcpy(cdb, h->cmdp, h->cmd_len);
        const emudrive::CommandResult r
            = runCommand(lock, *drive, cdb, static_cast<uint8_t*>(h->dxferp), h->dxferp ? h->dxfer_len : 0);
        h->host_status = 0;
        h->msg_status = 0;
        h->duration = 0;
        // The residue is the requested length minus what the command copied. Example: a dxfer_len
        // of 252 and a 20-byte TOC give 232.
        h->resid = static_cast<int>(h->dxfer_len - r.transferred);
        if (r.good) {
            h->status = h->masked_status = 0;
            h->driver_status = 0;
            h->sb_len_wr = 0;
            h->info = 0;
        } else {
            // masked_status is the status shifted right by one; sb_len_wr is bounded by both the
            // caller's mx_sb_len and the 18 sense bytes.
            h->status = 0x02; // CHECK CONDITION
            h->masked_status = 0x01;
            h->driver_status = 0x08; // sense data follows
            h->sb_len_wr = static_cast<unsigned char>(std::min<unsigned>(h->mx_sb_len, 18));
            if (h->sbp)
                fixedSense(h->sbp, h->sb_len_wr, r.sense);
            h->info = SG_INFO_CHECK;
        }
        // SG_IO returns 0 even on CHECK CONDITION; the failure is carried in the header fields.
        return 0;
    }
    // Every other request goes to Drive::ioctl, still under the drive's lock.
    return drive->ioctl(request, arg);
}

} // namespace

EXPORT int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArg(flags, ap);
    va_end(ap);
    if (isDevice(path))
        return openDevice(flags);
    static auto f = real<int (*)(const char*, int, ...)>("open");
    return f(path, flags, mode);
}

EXPORT int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArg(flags, ap);
    va_end(ap);
    if (isDevice(path))
        return openDevice(flags);
    static auto f = real<int (*)(const char*, int, ...)>("open64");
    return f(path, flags, mode);
}

EXPORT int openat(int dir, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeArg(flags, ap);
    va_end(ap);
    if (isDevice(path))
        return openDevice(flags);
    static auto f = real<int (*)(int, const char*, int, ...)>("openat");
    return f(dir, path, flags, mode);
}

EXPORT int __open_2(const char* path, int flags)
{
    // The fortified entry points take no mode and go through open(), so the device path is caught
    // the same way.
    return open(path, flags);
}

EXPORT int __open64_2(const char* path, int flags)
{
    return open64(path, flags);
}

EXPORT int close(int fd)
{
    // The map entry goes before the real close, so a number the kernel hands to another open right
    // after is never taken for the emulated device.
    if (emulatedFd(fd)) {
        const std::lock_guard lock(g_fdLock);
        fds().erase(fd);
        g_openCount.fetch_sub(1);
    }
    static auto f = real<int (*)(int)>("close");
    return f(fd);
}

EXPORT int stat(const char* path, struct stat* st)
{
    if (isDevice(path)) {
        fillStat(st);
        return 0;
    }
    static auto f = real<int (*)(const char*, struct stat*)>("stat");
    return f(path, st);
}

EXPORT int stat64(const char* path, struct stat64* st)
{
    if (isDevice(path)) {
        fillStat(st);
        return 0;
    }
    static auto f = real<int (*)(const char*, struct stat64*)>("stat64");
    return f(path, st);
}

EXPORT int lstat(const char* path, struct stat* st)
{
    // The emulated path is reported as the device itself, never as a link.
    if (isDevice(path)) {
        fillStat(st);
        return 0;
    }
    static auto f = real<int (*)(const char*, struct stat*)>("lstat");
    return f(path, st);
}

EXPORT int lstat64(const char* path, struct stat64* st)
{
    if (isDevice(path)) {
        fillStat(st);
        return 0;
    }
    static auto f = real<int (*)(const char*, struct stat64*)>("lstat64");
    return f(path, st);
}

EXPORT int fstat(int fd, struct stat* st)
{
    if (emulatedFd(fd)) {
        fillStat(st);
        return 0;
    }
    static auto f = real<int (*)(int, struct stat*)>("fstat");
    return f(fd, st);
}

EXPORT int fstat64(int fd, struct stat64* st)
{
    if (emulatedFd(fd)) {
        fillStat(st);
        return 0;
    }
    static auto f = real<int (*)(int, struct stat64*)>("fstat64");
    return f(fd, st);
}

EXPORT int fstatat(int dir, const char* path, struct stat* st, int flags)
{
    if (isDevice(path)) {
        fillStat(st);
        return 0;
    }
    static auto f = real<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return f(dir, path, st, flags);
}

// Programs built against C libraries before 2.33 call these instead of stat and friends.
EXPORT int __xstat(int, const char* path, struct stat* st)
{
    // The version argument is ignored; each of these forwards to the matching hook above.
    return stat(path, st);
}

EXPORT int __xstat64(int, const char* path, struct stat64* st)
{
    return stat64(path, st);
}

EXPORT int __lxstat(int, const char* path, struct stat* st)
{
    return lstat(path, st);
}

EXPORT int __lxstat64(int, const char* path, struct stat64* st)
{
    return lstat64(path, st);
}

EXPORT int __fxstat(int, int fd, struct stat* st)
{
    return fstat(fd, st);
}

EXPORT int __fxstat64(int, int fd, struct stat64* st)
{
    return fstat64(fd, st);
}

EXPORT int access(const char* path, int mode)
{
    // Every access mode is granted on the emulated path.
    if (isDevice(path))
        return 0;
    static auto f = real<int (*)(const char*, int)>("access");
    return f(path, mode);
}

EXPORT char* realpath(const char* path, char* resolved)
{
    if (isDevice(path)) {
        // The path comes back as given: a malloc'd copy the caller frees when no buffer is passed,
        // otherwise copied into resolved and cut to PATH_MAX - 1 characters.
        if (!resolved)
            return strdup(path);
        std::strncpy(resolved, path, PATH_MAX - 1);
        resolved[PATH_MAX - 1] = 0;
        return resolved;
    }
    static auto f = real<char* (*)(const char*, char*)>("realpath");
    return f(path, resolved);
}

EXPORT int ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    // The third argument is always read as a single pointer and passed on as such, to the real
    // ioctl as well.
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (emulatedFd(fd))
        return deviceIoctl(request, arg);
    static auto f = real<int (*)(int, unsigned long, ...)>("ioctl");
    return f(fd, request, arg);
}

EXPORT ssize_t read(int fd, void* buffer, size_t size)
{
    if (emulatedFd(fd)) {
        // The position is read under g_fdLock, then the drive is used under its own lock; the two
        // locks are never held together.
        uint64_t position = 0;
        {
            const std::lock_guard lock(g_fdLock);
            position = fds()[fd];
        }
        long n = 0;
        {
            const Inside inside;
            std::unique_lock<std::mutex> lock;
            Drive* drive = Drive::current(lock);
            n = drive ? drive->readUserData(position, static_cast<uint8_t*>(buffer), size) : -1;
        }
        // Only a positive count advances the position; 0 or -1 leave it where it was.
        if (n > 0) {
            const std::lock_guard lock(g_fdLock);
            fds()[fd] = position + static_cast<uint64_t>(n);
        }
        return n;
    }
    static auto f = real<ssize_t (*)(int, void*, size_t)>("read");
    return f(fd, buffer, size);
}

namespace {

off64_t seekDevice(int fd, off64_t offset, int whence)
{
    const std::lock_guard lock(g_fdLock);
    uint64_t& position = fds()[fd];
    // SEEK_END and any other whence give a base of -1 and fail with EINVAL, as does a result below
    // zero. Example: position 4096 with SEEK_CUR and -2048 gives 2048.
    const auto base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(position) : -1;
    if (base < 0 || base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    position = static_cast<uint64_t>(base + offset);
    return static_cast<off64_t>(position);
}

} // namespace

EXPORT off_t lseek(int fd, off_t offset, int whence)
{
    // lseek shares seekDevice, its off_t offset widened to off64_t.
    if (emulatedFd(fd))
        return seekDevice(fd, offset, whence);
    static auto f = real<off_t (*)(int, off_t, int)>("lseek");
    return f(fd, offset, whence);
}

EXPORT off64_t lseek64(int fd, off64_t offset, int whence)
{
    if (emulatedFd(fd))
        return seekDevice(fd, offset, whence);
    static auto f = real<off64_t (*)(int, off64_t, int)>("lseek64");
    return f(fd, offset, whence);
}
