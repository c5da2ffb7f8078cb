// The settings store: typed values that survive between processes, the wrong-type error, the key made by
// the first read, and the folder helpers.
#include "Base.h"
#include "gui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Starts the helper program that sits beside the test binary with the given arguments and returns
// its standard output with surrounding whitespace trimmed. A run longer than 20 seconds fails the
// test, but the output read so far is still returned.
QString probe(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vellora-settings-probe"), args);
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Each value is written first and read back afterwards, so every read sees a store that already
// holds every name.
TEST(SettingsStore, ValuesRoundTripWithTheirTypes)
{
    guitest::ScopedSettings settings;
    struct Case {
        const char* name;
        QString text;
    };
    // The Awkward text mixes '=', a backslash, LF, CRLF, non-ASCII letters and a '#'. Each of
    // these must come back unchanged through the stored form.
    const Case texts[] = {
        { "CDDB", QStringLiteral("gnudb.gnudb.org:8880") },
        { "Empty", QString() },
        { "Awkward", QStringLiteral("a=b\\c\nline two\r\n\u00e9t\u00e9 \u266b #not a comment") },
    };
    for (const auto& c : texts)
        WriteText(c.text, c.name);
    WriteNumber(128, "MP3BitRate");
    WriteNumber(-7, "Negative");
    WriteNumber(0, "CheckNewVersion");

    for (const auto& c : texts) {
        // The marker has to be overwritten even for the Empty case. A read that returned true
        // without writing its output would leave "untouched" and fail the comparison.
        QString read = QStringLiteral("untouched");
        EXPECT_TRUE(ReadText(read, c.name)) << c.name;
        EXPECT_EQ(read, c.text) << c.name; // an empty text is found and empty
    }
    // One variable serves all three reads. Each comparison therefore checks only what the latest
    // read wrote, including the zero.
    int32_t n = 0;
    EXPECT_TRUE(ReadNumber(n, "MP3BitRate"));
    EXPECT_EQ(n, 128);
    EXPECT_TRUE(ReadNumber(n, "Negative"));
    EXPECT_EQ(n, -7);
    EXPECT_TRUE(ReadNumber(n, "CheckNewVersion"));
    EXPECT_EQ(n, 0);

    // Replacing keeps one value under the name.
    WriteNumber(320, "MP3BitRate");
    // The second write replaces 128, so the read now gives 320.
    EXPECT_TRUE(ReadNumber(n, "MP3BitRate"));
    EXPECT_EQ(n, 320);
}

TEST(SettingsStore, AbsentValueLeavesOutputAndFirstReadCreatesTheKey)
{
    guitest::ScopedSettings settings;
    // The scoped store starts without a file. This makes the existence check after the read prove
    // that the read created it.
    ASSERT_FALSE(QFileInfo::exists(settings.file()));
    int32_t n = 42;
    // 42 is a sentinel: a read that finds nothing must return false and leave it as it was.
    EXPECT_FALSE(ReadNumber(n, "CheckNewVersion"));
    EXPECT_EQ(n, 42);
    EXPECT_TRUE(QFileInfo::exists(settings.file())) << "a read creates the empty key";
    QString text = QStringLiteral("kept");
    EXPECT_FALSE(ReadText(text, "CD2MP3WAVDirectory"));
    EXPECT_EQ(text, QStringLiteral("kept"));
    // Eight bytes hold "kept" and its terminator. The full size is passed so a write could not be
    // blamed on a short buffer.
    char buffer[8] = "kept";
    EXPECT_FALSE(ReadTextInto(buffer, sizeof buffer, "CDDB"));
    EXPECT_STREQ(buffer, "kept");
}

TEST(SettingsStore, WrongTypeIsRefusedWithTheRegistryText)
{
    guitest::ScopedSettings settings;
    // The content "1" would parse as a number, yet the read as a number is refused. The stored
    // type decides, not the text.
    WriteText(QStringLiteral("1"), "CheckNewVersion");
    WriteNumber(8880, "CDDB");
    int32_t n = 5;
    // A try/catch is used instead of EXPECT_THROW so the exact message of the exception can be
    // compared.
    try {
        ReadNumber(n, "CheckNewVersion");
        FAIL() << "a text read as a number must be refused";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'CheckNewVersion'");
    }
    // The refused read leaves the caller's value at 5.
    EXPECT_EQ(n, 5);
    QString text;
    EXPECT_THROW(ReadText(text, "CDDB"), ERegistryException);
    char buffer[16] = {};
    EXPECT_THROW(ReadTextInto(buffer, sizeof buffer, "CDDB"), ERegistryException);
}

TEST(SettingsStore, TypesSurviveBetweenProcesses)
{
    guitest::ScopedSettings settings; // the child inherits XDG_CONFIG_HOME
    // The probe prints nothing when a write succeeds, so an empty output is the success signal.
    ASSERT_EQ(probe({ QStringLiteral("write-number"), QStringLiteral("MP3BitRate"), QStringLiteral("192") }),
        QString());
    ASSERT_EQ(
        probe({ QStringLiteral("write-text"), QStringLiteral("CDDB"), QStringLiteral("localhost:8880") }),
        QString());
    int32_t n = 0;
    EXPECT_TRUE(ReadNumber(n, "MP3BitRate"));
    EXPECT_EQ(n, 192);
    QString text;
    EXPECT_TRUE(ReadText(text, "CDDB"));
    EXPECT_EQ(text, QStringLiteral("localhost:8880"));

    WriteNumber(0, "CheckNewVersion");
    WriteText(QStringLiteral("/home/user/Music"), "CD2MP3WAVDirectory");
    // The probe answers "found <value>", "absent" or "error: <message>". Its reads see what this
    // process wrote through the shared store.
    EXPECT_EQ(probe({ QStringLiteral("read-number"), QStringLiteral("CheckNewVersion") }),
        QStringLiteral("found 0"));
    EXPECT_EQ(probe({ QStringLiteral("read-text"), QStringLiteral("CD2MP3WAVDirectory") }),
        QStringLiteral("found /home/user/Music"));
    // MP3WAVDirectory was never written, so the child reports it absent rather than as an error.
    EXPECT_EQ(probe({ QStringLiteral("read-number"), QStringLiteral("MP3WAVDirectory") }),
        QStringLiteral("absent"));
    // The number written as text by the other process stays text: the number read is refused.
    EXPECT_EQ(probe({ QStringLiteral("read-number"), QStringLiteral("CDDB") }),
        QStringLiteral("error: Invalid data type for 'CDDB'"));
    // This mirrors the CDDB case: a number written by the other process refuses a read as text.
    EXPECT_EQ(probe({ QStringLiteral("read-text"), QStringLiteral("MP3BitRate") }),
        QStringLiteral("error: Invalid data type for 'MP3BitRate'"));
}

TEST(SettingsStore, WrongTypeInAnActionShowsTheErrorBoxAndStopsIt)
{
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    WriteText(QStringLiteral("on"), "CheckNewVersion");
    bool finished = false;
    // The action runs from the event loop, as a menu command does.
    QTimer::singleShot(0, qApp, [&] {
        int32_t value = 0;
        ReadNumber(value, "CheckNewVersion");
        finished = true;
    });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The exception ends the action before `finished` is set. It surfaces as exactly one error box
    // while the test itself goes on.
    EXPECT_FALSE(finished);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Invalid data type for 'CheckNewVersion'"));
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("Vellora"));
    EXPECT_EQ(boxes.boxes[0].icon, vellora::BoxIcon::Error);
}

TEST(SettingsStore, ServerTextMustFitTheCallersBuffer)
{
    guitest::ScopedSettings settings;
    // 268 bytes fit at most 267 characters plus the terminator.
    char block[268];
    std::memset(block, 'x', sizeof block);
    // 262 'h' characters plus ":8880" makes 267 characters, the most the block can take.
    const QString fits = QStringLiteral("h").repeated(262) + QStringLiteral(":8880"); // 267 characters
    WriteText(fits, "CDDB");
    // The block is filled with 'x' first. A missing terminator would therefore show up as trailing
    // x's in the comparison.
    EXPECT_TRUE(ReadTextInto(block, sizeof block, "CDDB"));
    EXPECT_EQ(QString::fromLocal8Bit(block), fits);

    std::memset(block, 'x', sizeof block);
    WriteText(fits + QStringLiteral("0"), "CDDB"); // 268 characters: no room for the terminator
    EXPECT_FALSE(ReadTextInto(block, sizeof block, "CDDB"));
    // The first byte is checked because a partial copy would have overwritten it.
    EXPECT_EQ(block[0], 'x') << "nothing is written when the text does not fit";
}

TEST(SettingsStore, UnreadableFileIsLeftAloneAndWritesAreRefused)
{
    guitest::ScopedSettings settings;
    // The folder is created by hand so the broken file can be placed before the store ever touches
    // it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings.file()).absolutePath()));
    // The first line looks like a valid entry, but the file as a whole does not parse. The read of
    // that name then reports absent.
    const QByteArray garbage = "MP3BitRate=dword:128\nthis line is not a value\n";
    {
        QFile f(settings.file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(garbage), garbage.size());
    }
    int32_t n = 0;
    EXPECT_FALSE(ReadNumber(n, "MP3BitRate"));
    try {
        WriteNumber(256, "MP3BitRate");
        FAIL() << "a write that cannot be saved must not pass as done";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Failed to set data for 'MP3BitRate'");
    }
    // The bytes on disk must equal what was written: the refused write neither replaced nor
    // rewrote the file.
    QFile f(settings.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
}

TEST(FolderHelpers, ProgramFolderIsTheProgramFilesFolder)
{
    struct Case {
        const char* file;
        const char* folder;
    };
    // The folder is the text before the last '/'. For example "/Vellora" gives the empty string,
    // and a name without '/' comes back whole.
    const Case cases[] = {
        { "/usr/bin/Vellora", "/usr/bin" },
        { "/Vellora", "" }, // a program in the root: its folder ends before the separator
        { "Vellora", "Vellora" }, // no separator: the whole name
        { "/opt/a b/Vellora", "/opt/a b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderOfProgramFile(QString::fromUtf8(c.file)), QString::fromUtf8(c.folder)) << c.file;
    // ProgramFolder must match the application directory and carry no trailing separator.
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
    EXPECT_FALSE(ProgramFolder().endsWith(QLatin1Char('/')));
}

TEST(FolderHelpers, FolderExistsOnlyForDirectories)
{
    testsupport::ScopedTempDir dir;
    testsupport::writeFile(dir.file("a.wav"), "RIFF");
    // Only the directory counts. A regular file, a missing path and an empty string all give
    // false.
    EXPECT_TRUE(FolderExists(QString::fromStdString(dir.path().string())));
    EXPECT_FALSE(FolderExists(QString::fromStdString(dir.file("a.wav"))));
    EXPECT_FALSE(FolderExists(QString::fromStdString(dir.file("missing"))));
    EXPECT_FALSE(FolderExists(QString()));
}

TEST(FolderHelpers, PickFolderReportsConfirmAndCancel)
{
    QString seenTitle;
    std::optional<QString> answer = QStringLiteral("/music/out");
    // The seam returns the hook it replaces, and that hook is restored at the end.
    const auto previous = SetPickFolderSeam([&](const QString& title) {
        seenTitle = title;
        // `answer` is captured by reference, so resetting it later turns the next call into a
        // cancel.
        return answer;
    });
    QString path = QStringLiteral("old");
    EXPECT_TRUE(PickFolder(QStringLiteral("Select direcory"), path));
    EXPECT_EQ(path, QStringLiteral("/music/out"));
    EXPECT_EQ(seenTitle, QStringLiteral("Select direcory"));
    answer.reset();
    // On cancel PickFolder returns false and clears the path instead of keeping "/music/out".
    EXPECT_FALSE(PickFolder(QStringLiteral("Select direcory"), path));
    EXPECT_TRUE(path.isEmpty());
    SetPickFolderSeam(previous);
}

} // namespace
