#include "output_file.h"

#include "convert_error.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace morrel {

OutputFile::~OutputFile()
{
    if (file_)
        removeIncomplete();
}

void OutputFile::open()
{
    // "e": not inherited by programs the host process starts.
    file_ = std::fopen(path_.c_str(), "wbe");
    if (!file_)
        fail("cannot create");
    struct stat st { };
    if (::fstat(fileno(file_), &st) == 0) {
        regular_ = S_ISREG(st.st_mode);
        device_ = st.st_dev;
        inode_ = st.st_ino;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

void OutputFile::write(const void* data, size_t size)
{
    if (size == 0)
        return;
    if (std::fwrite(data, 1, size, file_) != size)
        fail("cannot write");
    size_ += size;
}

void OutputFile::writeAt(uint64_t offset, const void* data, size_t size)
{
    if (offset + size > size_)
        throw ConvertError(path_, "internal error: rewrite past the end of the file");
    if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
        fail("cannot seek");
    if (std::fwrite(data, 1, size, file_) != size)
        fail("cannot write");
    if (::fseeko(file_, 0, SEEK_END) != 0)
        fail("cannot seek");
}

void OutputFile::close()
{
    FILE* file = file_;
    file_ = nullptr;
    // fclose flushes the last buffer: a full disk may show only here.
    if (std::fclose(file) != 0) {
        const int error = errno;
        removeIncomplete();
        throw ConvertError(path_, std::string("cannot write: ") + std::strerror(error));
    }
}

[[noreturn]] void OutputFile::fail(const char* what) const
{
    throw ConvertError(path_, std::string(what) + ": " + std::strerror(errno));
}

void OutputFile::removeIncomplete()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // Only the regular file this conversion created goes: never a device such as /dev/null, never
    // a file that replaced ours in the meantime.
    struct stat st { };
    if (regular_ && ::stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(path_.c_str());
}

} // namespace morrel
