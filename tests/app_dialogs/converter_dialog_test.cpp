// The file converter dialog with the real engine: WAV to MP3 and back, output names, the overwrite rule
// across folders, the source checks and the completion message of the main window's commands.
#include "Base.h"
#include "Converter.h"
#include "FlatControls.h"
#include "dialog_test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using dialogtest::pressAndRun;
using vellora::BoxResult;

// A CD-audio WAV file of the given sample frames, with a ramp so the MP3 is not silent.
void writeWav(const std::string& path, uint32_t frames)
{
    // The buffer is the 44-byte canonical WAV header plus 4 bytes per frame (two 16-bit channels);
    // 44100 frames give 176444 bytes, the size the round-trip test expects to get back.
    std::string bytes(44 + frames * 4, '\0');
    auto put32 = [&](std::size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    auto put16 = [&](std::size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
    std::memcpy(&bytes[0], "RIFF", 4);
    // The RIFF size counts everything after this field: the remaining 36 header bytes plus the
    // sample data.
    put32(4, 36 + frames * 4);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    // A 16-byte fmt chunk for PCM (format 1), 2 channels, 44100 Hz, byte rate 44100*4, block align
    // 4 and 16 bits per sample.
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 44100 * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    put32(40, frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        // The unsigned subtraction wraps below 10000, but the int16_t cast keeps the low 16 bits,
        // so samples run from -10000 to 9999; frame 1 gives 97 - 10000 = -9903, and both channels
        // get the same value.
        const auto sample = static_cast<uint16_t>(static_cast<int16_t>((i * 97) % 20000 - 10000));
        put16(44 + i * 4, sample);
        put16(46 + i * 4, sample);
    }
    testsupport::writeFile(path, bytes);
}

struct ConverterDialog : ::testing::Test {
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    testsupport::ScopedTempDir sources;
    testsupport::ScopedTempDir out;
    // Members initialise in declaration order, so this can read out's path only because out is
    // declared above it.
    QString folder = QString::fromStdString(out.path().string());
    QStringList chosen;
    vellora::OpenFilesSeam previousSeam;
    QString askedTitle;
    QString askedFilter;

    void SetUp() override
    {
        // Replaces the file picker: the source button gets whatever chosen holds at click time,
        // and the title and filter it asked with are kept for the checks; TearDown puts the
        // earlier seam back.
        previousSeam = vellora::SetOpenFilesSeam([this](const QString& title, const QString& filter) {
            askedTitle = title;
            askedFilter = filter;
            return std::optional<QStringList>(chosen);
        });
    }
    void TearDown() override { vellora::SetOpenFilesSeam(previousSeam); }

    QString source(const std::string& name) const { return QString::fromStdString(sources.file(name)); }
    QStringList outputFiles() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

TEST_F(ConverterDialog, WavToMp3AndBackThroughTheEngine)
{
    std::filesystem::create_directory(sources.path() / "sub");
    writeWav(sources.file("take.one.wav"), 44100);
    writeWav(sources.file("sub/noext"), 22050);
    // A dotted name and a name with no extension, the second in a subfolder, so both ways of
    // forming an output name are run.
    chosen = { source("take.one.wav"), source("sub/noext") };
    {
        TfmConverter dialog(nullptr);
        dialog.Mode = 1;
        dialog.FlatEdit2->setText(folder);
        dialog.FlatButton3->click();
        EXPECT_EQ(askedTitle, QStringLiteral("Selet the WAV files you want to convert to MP3"));
        EXPECT_TRUE(askedFilter.startsWith(QStringLiteral("WAV audio files")));
        EXPECT_EQ(dialog.Sources(), chosen);
        EXPECT_FALSE(dialog.FlatEdit1->text().isEmpty());

        // The Convert press runs inside exec, so the real engine works through both files before
        // the dialog ends with mrOk.
        ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton1), mrOk);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("WAV to MP3..."));
    }
    // take.one.wav becomes take.one.MP3 and sub/noext becomes noext.MP3, listed sorted by name.
    EXPECT_EQ(outputFiles(), QStringList({ QStringLiteral("noext.MP3"), QStringLiteral("take.one.MP3") }));
    QString saved;
    // A successful run stores its output folder under this key, and the next dialog reads it back.
    ASSERT_TRUE(ReadText(saved, "MP3WAVDirectory"));
    EXPECT_EQ(saved, folder);

    // And the MP3s back to WAV, into a second folder.
    testsupport::ScopedTempDir back;
    const QString backFolder = QString::fromStdString(back.path().string());
    chosen = { folder + QStringLiteral("/take.one.MP3"), folder + QStringLiteral("/noext.MP3") };
    TfmConverter dialog(nullptr);
    // Mode 0 converts MP3 to WAV, the reverse of Mode 1 above.
    dialog.Mode = 0;
    EXPECT_EQ(dialog.FlatEdit2->text(), folder); // the saved folder
    dialog.FlatEdit2->setText(backFolder);
    dialog.FlatButton3->click();
    EXPECT_EQ(askedTitle, QStringLiteral("Selet the MP3 files you want to convert to WAV"));
    ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton1), mrOk);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("MP3 to WAV..."));
    const auto wav = testsupport::readFile(back.file("take.one.WAV"));
    ASSERT_EQ(wav.size(), 44u + 44100u * 4u); // every sample frame back, no padding
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_TRUE(QFile::exists(backFolder + QStringLiteral("/noext.WAV")));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(ConverterOutputName, ExtensionReplacedFromTheLastDotOfTheName)
{
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        { "/music/two.dots.wav", "two.dots.MP3" },
        { "/music/plain", "plain.MP3" },
        { "/mu.sic/plain", "plain.MP3" }, // a dot in the folder is not the name's
        { "/music/UPPER.WAV", "UPPER.MP3" },
        { "/music/end.", "end.MP3" },
    };
    // Only the part after the last dot of the file name is replaced, whatever its case; a name
    // with no dot, or one ending in a dot, just gains the new extension.
    for (const auto& c : cases)
        EXPECT_EQ(TfmConverter::OutputName(QString::fromUtf8(c.source), QStringLiteral(".MP3")),
            QString::fromUtf8(c.expected))
            << c.source;
}

TEST_F(ConverterDialog, SameNameFromTwoFoldersIsSubjectToTheOverwriteRule)
{
    std::filesystem::create_directory(sources.path() / "a");
    std::filesystem::create_directory(sources.path() / "b");
    writeWav(sources.file("a/song.wav"), 11025);
    // The different lengths make the two MP3s differ, so the content check below tells which
    // source's file is on disk.
    writeWav(sources.file("b/song.wav"), 33075);
    chosen = { source("a/song.wav"), source("b/song.wav") };
    TfmConverter dialog(nullptr);
    dialog.Mode = 1;
    dialog.FlatEdit2->setText(folder);
    dialog.FlatButton3->click();
    testsupport::ScopedTempDir reference;
    // Converts the first source straight through the engine, giving the bytes its MP3 should have.
    ASSERT_EQ(
        VLRDLL_WAV_to_MP3(sources.file("a/song.wav").c_str(), reference.file("a.mp3").c_str(), nullptr), 1);
    // Answers the one overwrite question with No, so the second song.wav does not replace the
    // first one's output.
    boxes.answers = { BoxResult::No };

    ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton1), mrOk);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, folder + QStringLiteral("/song.MP3\nalready exists, overwrite it? "));
    // The first source's file stayed.
    EXPECT_EQ(testsupport::readFile(out.file("song.MP3")), testsupport::readFile(reference.file("a.mp3")));
}

TEST_F(ConverterDialog, ConvertNeedsChosenSourcesAndAFolder)
{
    TfmConverter dialog(nullptr);
    dialog.Mode = 1;
    dialog.FlatEdit2->setText(folder);
    // Nothing chosen (the edit only shows the choice and takes no typing).
    EXPECT_TRUE(dialog.FlatEdit1->isReadOnly());
    // Pressed outside a modal loop: the checks answer with a box before any conversion starts.
    dialog.FlatButton1->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Please specify the origin music files! "));

    writeWav(sources.file("x.wav"), 100);
    chosen = { source("x.wav") };
    dialog.FlatButton3->click();
    // The sources are chosen now and the folder emptied, so only the folder check can fail.
    dialog.FlatEdit2->clear();
    dialog.FlatButton1->click();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("Please specify the output directory! "));
    EXPECT_FALSE(dialog.Working());
    EXPECT_TRUE(dialog.Panel1->isVisibleTo(&dialog));
    QString saved;
    // Failed checks store no folder.
    EXPECT_FALSE(ReadText(saved, "MP3WAVDirectory"));
}

TEST_F(ConverterDialog, EngineFailureEndsWithCancelAndKeepsEarlierFiles)
{
    writeWav(sources.file("good.wav"), 4410);
    // Not a WAV, so the engine fails on the second of the three files.
    testsupport::writeFile(sources.file("bad.wav"), "not a wave file at all");
    writeWav(sources.file("later.wav"), 4410);
    chosen = { source("good.wav"), source("bad.wav"), source("later.wav") };
    TfmConverter dialog(nullptr);
    dialog.Mode = 1;
    dialog.FlatEdit2->setText(folder);
    dialog.FlatButton3->click();

    // The failure ends the run with mrCancel and no message box; good.MP3, finished first, stays,
    // and later.MP3 is never made.
    EXPECT_EQ(pressAndRun(dialog, dialog.FlatButton1), mrCancel);

    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/good.MP3")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/later.MP3")));
}

} // namespace
