// The one output-file writer: a file reaches its name whole or not at all, an earlier file stays until then
// (failures, a full disk, a writer killed), a second writer for the same name is refused, and partials left
// by a dead writer are cleared by the next one.
#include "common/output_file.h"

#include "test_support.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using testsupport::readText;
using testsupport::ScopedTempDir;
using testsupport::writeFile;
using vlr::OutputFile;

namespace {

// The partial names in the folder (hidden files carrying the marker).
std::vector<std::string> partialsIn(const fs::path& folder)
{
    // A name counts as a partial when it contains kPartialMarker anywhere; directory_iterator does
    // not descend into subfolders.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(vlr::kPartialMarker) != std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

const std::string kEarlier = "the earlier, good file";

} // namespace

TEST(OutputFile, TheNameHoldsTheEarlierFileUntilTheNewOneIsCompleteAndSynced)
{
    ScopedTempDir dir;
    const fs::path at = dir.path() / "01 Intro.flac";
    writeFile(at.string(), kEarlier);
    OutputFile file;
    ASSERT_TRUE(file.open(at, true)) << file.reason();
    const std::string body(300000, 'n'); // past the buffer: some of it is on disk already
    ASSERT_TRUE(file.write("HEAD", 4));
    ASSERT_TRUE(file.write(body.data(), body.size()));
    // writeAt rewrites the first four bytes after 300000 later bytes were written, so the partial
    // ends up as "head" followed by the body.
    ASSERT_TRUE(file.writeAt(0, "head", 4));
    // While writing, the final name still shows the earlier file, even though part of the new data
    // has already reached the disk.
    EXPECT_EQ(kEarlier, readText(at.string()));
    // Hidden, beside the final name, the extension kept (tag writers go by it).
    const fs::path partial = file.workingPath();
    EXPECT_EQ(at.parent_path(), partial.parent_path());
    EXPECT_TRUE(vlr::isPartialNameOf(partial, at));
    EXPECT_TRUE(vlr::isPartialName(partial));
    EXPECT_EQ(".flac", partial.extension());
    EXPECT_EQ('.', partial.filename().string()[0]);
    ASSERT_TRUE(file.finish());
    EXPECT_EQ(kEarlier, readText(at.string()));
    EXPECT_EQ("head" + body, readText(partial.string())) << "finished, it may still be changed by name";
    // commit moves the partial onto the final name, which is why no partial is left afterwards.
    ASSERT_TRUE(file.commit());
    EXPECT_EQ("head" + body, readText(at.string()));
    EXPECT_TRUE(partialsIn(dir.path()).empty());
}

TEST(OutputFile, WhatIsNotCommittedLeavesTheEarlierFileAndNoPartial)
{
    struct Case {
        const char* what;
        bool earlier;
        void (*end)(OutputFile&);
    };
    // All cases write "new bytes" into an open file and then end it differently; the inner block
    // below makes the destructor run before the checks.
    const Case cases[] = {
        { "discarded while writing", true, [](OutputFile& f) { f.discard(); } },
        { "destroyed while writing (an exception, a cancel)", true, [](OutputFile&) {} },
        { "destroyed when finished but not placed", true, [](OutputFile& f) { EXPECT_TRUE(f.finish()); } },
        { "a stopped part never replaces an earlier file", true,
            [](OutputFile& f) {
                ASSERT_TRUE(f.finish());
                // commit(false) is refused because a file already holds the name, even though open
                // was given overwrite true.
                EXPECT_FALSE(f.commit(false));
                EXPECT_EQ("exists", f.reason());
            } },
        { "discarded with no earlier file", false, [](OutputFile& f) { f.discard(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedTempDir dir;
        const fs::path at = dir.path() / "track.mp3";
        if (c.earlier)
            writeFile(at.string(), kEarlier);
        {
            OutputFile file;
            ASSERT_TRUE(file.open(at, true)) << file.reason();
            ASSERT_TRUE(file.write("new bytes", 9));
            c.end(file);
        }
        // With no earlier file, nothing may appear at the name, not even an empty file.
        EXPECT_EQ(c.earlier, fs::exists(at));
        if (c.earlier) {
            EXPECT_EQ(kEarlier, readText(at.string()));
        }
        EXPECT_TRUE(partialsIn(dir.path()).empty());
    }
}

TEST(OutputFile, AStoppedPartTakesAFreeName)
{
    ScopedTempDir dir;
    const fs::path at = dir.path() / "part.wav";
    OutputFile file;
    ASSERT_TRUE(file.open(at, true));
    ASSERT_TRUE(file.write("part", 4));
    ASSERT_TRUE(file.finish());
    // commit(false) succeeds here because nothing is at the name yet.
    ASSERT_TRUE(file.commit(false));
    EXPECT_EQ("part", readText(at.string()));
}

TEST(OutputFile, WithoutOverwriteNothingAtTheNameIsEverReplaced)
{
    ScopedTempDir dir;
    const fs::path at = dir.path() / "a.wav";
    writeFile(at.string(), kEarlier);
    OutputFile refused;
    EXPECT_FALSE(refused.open(at, false));
    // The refusal is reported at the Create stage, before anything is written.
    EXPECT_EQ(OutputFile::Stage::Create, refused.failedAt());
    EXPECT_EQ("exists", refused.reason());

    // A file that appears at the name while ours is written wins: ours is not placed over it.
    const fs::path later = dir.path() / "b.wav";
    OutputFile file;
    ASSERT_TRUE(file.open(later, false));
    ASSERT_TRUE(file.write("ours", 4));
    ASSERT_TRUE(file.finish());
    // The competing file appears after finish and before commit, which is the window commit itself
    // must check.
    writeFile(later.string(), kEarlier);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ("exists", file.reason());
    // discard after a failed commit still removes the partial, as the last check shows.
    file.discard();
    EXPECT_EQ(kEarlier, readText(later.string()));
    EXPECT_TRUE(partialsIn(dir.path()).empty());
}

TEST(OutputFile, ASecondWriterForTheSameNameIsRefusedWhileTheFirstWrites)
{
    ScopedTempDir dir;
    const fs::path at = dir.path() / "03 Song.flac";
    writeFile(at.string(), kEarlier);
    // A unique_ptr lets the first writer be destroyed at a chosen point later in the test.
    auto first = std::make_unique<OutputFile>();
    ASSERT_TRUE(first->open(at, true));
    ASSERT_TRUE(first->write("first", 5));
    OutputFile second;
    EXPECT_FALSE(second.open(at, true));
    EXPECT_EQ("is being written by another rip", second.reason());
    // The single partial is the first writer's, so the refused open did not create its own and
    // then leave it behind.
    EXPECT_EQ(1u, partialsIn(dir.path()).size()) << "the refused writer leaves nothing";
    // Another name in the same folder is no conflict.
    OutputFile other;
    EXPECT_TRUE(other.open(dir.path() / "03 Song.mp3", true)) << other.reason();
    other.discard();

    ASSERT_TRUE(first->finish());
    ASSERT_TRUE(first->commit());
    first.reset();
    EXPECT_EQ("first", readText(at.string()));
    // Once the first is placed, the next rip of that name goes ahead.
    ASSERT_TRUE(second.open(at, true)) << second.reason();
    ASSERT_TRUE(second.write("second", 6) && second.finish() && second.commit());
    EXPECT_EQ("second", readText(at.string()));
}

TEST(OutputFile, RefusesWhatIsNotARegularFileAndLeavesItAlone)
{
    VELLORA_LINUX_ONLY("symbolic links and FIFOs");
#ifndef _WIN32
    ScopedTempDir dir;
    writeFile(dir.file("target"), kEarlier);
    fs::create_symlink(dir.path() / "target", dir.path() / "link.wav");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling.wav");
    ASSERT_EQ(0, ::mkfifo(dir.file("fifo.wav").c_str(), 0600));
    fs::create_directory(dir.path() / "folder.wav");
    const std::pair<const char*, const char*> cases[] = { { "link.wav", "symbolic link" },
        { "dangling.wav", "symbolic link" }, { "fifo.wav", "FIFO" }, { "folder.wav", "folder" } };
    // Every kind of entry is refused with overwrite true, and each one must remain as it was.
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        OutputFile file;
        EXPECT_FALSE(file.open(dir.path() / name, true));
        EXPECT_NE(std::string::npos, file.reason().find(reason)) << file.reason();
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / name)));
    }
    EXPECT_EQ(kEarlier, readText(dir.file("target")));
    // The dangling link's target was not created through the link.
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));

    // A link put in the final name's place while the file was written is not replaced either.
    OutputFile file;
    ASSERT_TRUE(file.open(dir.path() / "swapped.wav", true));
    ASSERT_TRUE(file.write("x", 1) && file.finish());
    // A link is placed at the final name only after finish, so commit itself has to refuse it.
    fs::create_symlink(dir.path() / "target", dir.path() / "swapped.wav");
    EXPECT_FALSE(file.commit());
    EXPECT_TRUE(fs::is_symlink(dir.path() / "swapped.wav"));
    EXPECT_EQ(kEarlier, readText(dir.file("target")));
    file.discard();
    EXPECT_TRUE(partialsIn(dir.path()).empty());
#endif
}

TEST(OutputFile, AFullDiskFailsTheFileAndKeepsTheEarlierOne)
{
    VELLORA_LINUX_ONLY("a file size limit (setrlimit) stands in for a full disk");
    ScopedTempDir dir;
    const fs::path at = dir.path() / "big.wav";
    const std::string earlier(100000, 'e');
    writeFile(at.string(), earlier);
    const std::string block(64 * 1024, 'n');
    {
        // The limit applies to the new partial, not to the 100000-byte earlier file; eight
        // 65536-byte blocks total 524288 bytes, and the fourth block crosses 200000.
        testsupport::FileSizeLimit limit(200000);
        OutputFile file;
        ASSERT_TRUE(file.open(at, true));
        bool written = true;
        for (int i = 0; i < 8 && written; ++i)
            written = file.write(block.data(), block.size());
        // Because writes are buffered, the failure may surface in a later write or only in finish;
        // either way the whole must fail.
        EXPECT_FALSE(written && file.finish());
        // Even when finish is where the failure shows up, the stage recorded is Write.
        EXPECT_EQ(OutputFile::Stage::Write, file.failedAt());
        EXPECT_FALSE(file.commit()) << "a failed file is never placed";
        // A failure is sticky: later writes are refused without trying again.
        EXPECT_FALSE(file.write("x", 1)) << "the first failure stays";
    }
    EXPECT_EQ(earlier, readText(at.string()));
    EXPECT_TRUE(partialsIn(dir.path()).empty());

    // A small file fails the same way when the whole of it is refused.
    std::string error;
    {
        testsupport::FileSizeLimit limit(10);
        EXPECT_FALSE(vlr::writeWholeFile(at, "more than ten bytes", true, error));
    }
    // writeWholeFile puts the path into its error text.
    EXPECT_NE(std::string::npos, error.find(at.string())) << error;
    EXPECT_EQ(earlier, readText(at.string()));
    EXPECT_TRUE(partialsIn(dir.path()).empty());
}

#ifndef _WIN32
TEST(OutputFile, AWriterKilledMidFileLeavesItsPartialWhichTheNextWriterClears)
{
    ScopedTempDir dir;
    const fs::path at = dir.path() / "07 Long.mp3";
    writeFile(at.string(), kEarlier);
    int ready[2];
    // The pipe lets the child report whether it opened, wrote and finished before the parent goes
    // on; the parent closes its write end so a dying child gives EOF and not a hang.
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputFile file;
        const bool opened = file.open(at, true) && file.write("half a track", 12) && file.finish();
        const char answer = opened ? 'y' : 'n';
        // The result of the write is deliberately discarded; the parent's read checks that the
        // byte arrived.
        [[maybe_unused]] auto n = ::write(ready[1], &answer, 1);
        ::pause(); // killed here, mid-file
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    ASSERT_EQ(1, ::read(ready[0], &answer, 1));
    ::close(ready[0]);
    ASSERT_EQ('y', answer);

    // While that writer lives, the name is its: refused.
    OutputFile second;
    // The child is still alive and holds its partial, so a second writer of that name is refused.
    EXPECT_FALSE(second.open(at, true));
    EXPECT_EQ("is being written by another rip", second.reason());

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(kEarlier, readText(at.string())) << "the killed writer's part never took the name";
    ASSERT_EQ(1u, partialsIn(dir.path()).size());

    // Partials of another name, another user's, or no partial name at all are not touched.
    writeFile(dir.file(".07 Long.vellora-partial-abc123.flac"), "other name");
    writeFile(dir.file(".07 Long.vellora-partial-abc.mp3"), "not our pattern");
    // Only root can chown a file to another uid, so the other user's case is tried only then.
    const bool root = ::geteuid() == 0;
    if (root) {
        writeFile(dir.file(".07 Long.vellora-partial-zzz999.mp3"), "another user's");
        ASSERT_EQ(0, ::chown(dir.file(".07 Long.vellora-partial-zzz999.mp3").c_str(), 12345, 12345));
    }
    // This open clears the dead writer's partial; the expected list holds the untouched names plus
    // the new writer's own working file.
    ASSERT_TRUE(second.open(at, true)) << second.reason();
    auto left = partialsIn(dir.path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected { ".07 Long.vellora-partial-abc.mp3",
        ".07 Long.vellora-partial-abc123.flac", second.workingPath().filename().string() };
    if (root)
        expected.push_back(".07 Long.vellora-partial-zzz999.mp3");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, left);
    ASSERT_TRUE(second.write("whole", 5) && second.finish() && second.commit());
    EXPECT_EQ("whole", readText(at.string()));
}
#endif

TEST(OutputFile, PartialNamesStayWithinTheNameLimitAndBelongToOneName)
{
    ScopedTempDir dir;
    // A 250-byte stem plus ".flac" is a 255-byte name, so the partial name, which adds a dot and
    // the marker, has to shorten the stem to stay within 255 bytes.
    const std::string stem(250, 's');
    const fs::path at = dir.path() / (stem + ".flac");
    OutputFile file;
    ASSERT_TRUE(file.open(at, true)) << file.reason();
    EXPECT_LE(file.workingPath().filename().string().size(), 255u);
    EXPECT_TRUE(vlr::isPartialNameOf(file.workingPath(), at));
    file.discard();

    const fs::path track = "dir/a.flac";
    // A match needs the same stem and the same extension; the tag accepted here is six letters and
    // digits, while a '-' in it or a seventh character is refused.
    EXPECT_TRUE(vlr::isPartialNameOf(".a.vellora-partial-Ab3xY9.flac", track));
    EXPECT_FALSE(vlr::isPartialNameOf(".a.vellora-partial-Ab3xY9.mp3", track));
    EXPECT_FALSE(vlr::isPartialNameOf(".ab.vellora-partial-Ab3xY9.flac", track));
    EXPECT_FALSE(vlr::isPartialNameOf(".a.vellora-partial-Ab3-Y9.flac", track));
    EXPECT_FALSE(vlr::isPartialNameOf("a.flac", track));
    EXPECT_FALSE(vlr::isPartialName("a.flac"));
    EXPECT_FALSE(vlr::isPartialName(".a.vellora-partial-Ab3xY9x.flac"));
}
