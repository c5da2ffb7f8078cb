// Opening output files: links, FIFOs, devices and folders are refused without blocking; regular
// files are created, replaced or kept as asked.
#include "common/output_file_open.h"

#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ScopedTempDir;

namespace {

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Opens and, on success, writes "new" and closes; an open that blocks ends the test by SIGALRM.
int openAndWrite(const fs::path& path, bool overwrite, std::string& error)
{
    // alarm(10) arms a ten-second timer whose default SIGALRM action ends the whole test process,
    // so a blocking open fails loudly instead of hanging; alarm(0) disarms it as soon as the call
    // returns.
    alarm(10);
    const int fd = vlr::openOutputFile(path, overwrite, error);
    alarm(0);
    // Writing and closing only on success lets the callers check afterwards whether bytes reached
    // a link's target or a FIFO's reader.
    if (fd >= 0) {
        EXPECT_EQ(::write(fd, "new", 3), 3);
        EXPECT_EQ(::close(fd), 0);
    }
    return fd;
}

} // namespace

TEST(OutputFileOpen, RefusesWhatIsNotARegularFile)
{
    struct Case {
        const char* name;
        const char* expectedError;
        void (*make)(const fs::path& at, const fs::path& dir);
    };
    // Each case builds the refused object at the output name; dir is passed so link cases can
    // point into the same temporary folder.
    const Case cases[] = {
        { "dangling link", "symbolic link",
            [](const fs::path& at, const fs::path& dir) { fs::create_symlink(dir / "target", at); } },
        { "link to a file", "symbolic link",
            [](const fs::path& at, const fs::path& dir) {
                writeText(dir / "target", "old");
                fs::create_symlink(dir / "target", at);
            } },
        { "fifo", "FIFO",
            [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); } },
        { "folder", "folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); } },
        { "link to a device", "symbolic link",
            [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/null", at); } },
    };
    for (const Case& c : cases) {
        // Every kind of entry is tried both with and without overwrite, since overwrite must not
        // let an open go through a link or into a special file.
        for (bool overwrite : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (overwrite ? ", overwrite" : ""));
            ScopedTempDir dir;
            const fs::path at = dir.path() / "Track 01.wav";
            c.make(at, dir.path());
            std::string error;
            EXPECT_EQ(openAndWrite(at, overwrite, error), -1);
            EXPECT_NE(error.find(c.expectedError), std::string::npos) << error;
            // Nothing was created or changed where a link points.
            EXPECT_FALSE(fs::exists(dir.path() / "target") && readAll(dir.path() / "target") != "old");
            // symlink_status checks the entry itself and does not follow links, so this proves the
            // refused entry was left in place rather than removed.
            EXPECT_TRUE(fs::exists(fs::symlink_status(at)));
        }
    }
}

TEST(OutputFileOpen, FifoWithAReaderIsRefusedWithoutBlockingOrWriting)
{
    ScopedTempDir dir;
    const fs::path at = dir.path() / "out.wav";
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
    // A non-blocking reader is opened first, because under POSIX a write-only open of a FIFO with
    // no reader blocks or fails; with the reader present the open would succeed, so the refusal
    // must come from the type check.
    const int reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    EXPECT_EQ(openAndWrite(at, true, error), -1);
    EXPECT_NE(error.find("FIFO"), std::string::npos) << error;
    char byte = 0;
    // A read returning 0 (no data) or -1 (would block) both mean no byte was written.
    EXPECT_LE(::read(reader, &byte, 1), 0); // not a byte reached the reader
    ::close(reader);
}

TEST(OutputFileOpen, DeviceIsRefused)
{
    std::string error;
    // The device is named directly here, not through a link, so the refusal must come from the
    // device check.
    EXPECT_EQ(openAndWrite("/dev/null", true, error), -1);
    EXPECT_NE(error.find("device"), std::string::npos) << error;
}

TEST(OutputFileOpen, RegularFiles)
{
    ScopedTempDir dir;
    const fs::path at = dir.path() / "out.wav";
    std::string error;

    // A new file, with or without overwrite.
    EXPECT_GE(openAndWrite(at, false, error), 0) << error;
    EXPECT_EQ(readAll(at), "new");
    fs::remove(at);
    EXPECT_GE(openAndWrite(at, true, error), 0) << error;
    EXPECT_EQ(readAll(at), "new");

    // An existing file: kept without overwrite, truncated and replaced with it.
    writeText(at, "an older and longer file");
    // Without overwrite an existing regular file is an error, and the next line shows its longer
    // content survives intact.
    EXPECT_EQ(openAndWrite(at, false, error), -1);
    EXPECT_NE(error.find("exists"), std::string::npos) << error;
    EXPECT_EQ(readAll(at), "an older and longer file");
    EXPECT_GE(openAndWrite(at, true, error), 0) << error;
    // Only "new" remains, so the longer earlier content was truncated, not overwritten in place.
    EXPECT_EQ(readAll(at), "new");

    // The descriptor is not inherited by programs started later, and writes block as usual.
    const int fd = vlr::openOutputFile(at, true, error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_FALSE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
    ::close(fd);
}

TEST(OutputFileOpen, MissingFolderAndEmptyPathSayWhy)
{
    ScopedTempDir dir;
    std::string error;
    EXPECT_EQ(vlr::openOutputFile(dir.path() / "no such folder" / "out.wav", true, error), -1);
    // The error carries the system's text for a missing path component.
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_EQ(vlr::openOutputFile("", true, error), -1);
    EXPECT_FALSE(error.empty());
}
