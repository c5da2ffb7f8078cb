// Tags in the dialogs: the options dialog's section, ripped files tagged and named by the template,
// converted files keeping their source's tags.
#include "Base.h"
#include "Converter.h"
#include "Option.h"
#include "Output.h"
#include "TagSettings.h"
#include "dialog_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using dialogtest::pressAndRun;
using dialogtest::RowList;

// Lets a unique_ptr free tag sets from VLRDLL_Tags_Read or _Create with VLRDLL_Tags_Free. This
// still happens when an ASSERT returns from the test early.
struct TagsDeleter {
    void operator()(VLR_TAGS* t) const { VLRDLL_Tags_Free(t); }
};
using Tags = std::unique_ptr<VLR_TAGS, TagsDeleter>;

// Returns "(none)" both when the file has no readable tags and when the field is absent. A failed
// check then prints a value instead of dereferencing null.
std::string field(const QString& file, const char* name)
{
    // encodeName turns the name into the local file-name encoding, so paths with non-ASCII
    // characters such as "Ça _ va" reach the library as the file system stores them.
    Tags tags(VLRDLL_Tags_Read(QFile::encodeName(file).constData()));
    const char* value = tags ? VLRDLL_Tags_Get(tags.get(), name) : nullptr;
    return value ? value : "(none)";
}

struct TagOptions : ::testing::Test {
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;

    // Opens the dialog, lets act fill it, presses OK; presses Cancel too when OK left it open.
    int okWith(const std::function<void(TfmOptions&)>& act)
    {
        TfmOptions dialog(nullptr);
        // A zero-delay timer fires only after exec() has started the dialog's event loop, so act
        // runs against the open modal dialog.
        QTimer::singleShot(0, &dialog, [&] {
            act(dialog);
            dialog.FlatButton1->click();
            // Cancel is pressed only when OK was refused. Without it, exec() would never return
            // and the test would hang.
            if (dialog.isVisible())
                dialog.FlatButton2->click();
        });
        // exec() yields 1 only when OK accepted the dialog; the tests compare against that.
        return dialog.exec();
    }
};

TEST_F(TagOptions, DefaultsShowAndOkSavesTheFourValues)
{
    const int result = okWith([](TfmOptions& d) {
        EXPECT_EQ(d.Tags.EditEmail->text(), QString());
        EXPECT_EQ(d.Tags.EditNameTemplate->text(), QString());
        EXPECT_EQ(d.Tags.ComboId3Version->currentText(), QStringLiteral("ID3v2.3"));
        EXPECT_TRUE(d.Tags.CheckCoverArt->isChecked());
        // The surrounding spaces are expected to be trimmed on save.
        d.Tags.EditEmail->setText(QStringLiteral(" me@example.org "));
        d.Tags.EditNameTemplate->setText(QStringLiteral("%A/%D/%N %T"));
        // Index 1 is "ID3v2.4". It is saved as the version number 4, not as the index, as the raw
        // ReadNumber check below confirms.
        d.Tags.ComboId3Version->setCurrentIndex(1);
        d.Tags.CheckCoverArt->setChecked(false);
    });
    EXPECT_EQ(result, 1);
    const TagSettings saved = ReadTagSettings();
    EXPECT_EQ(saved.email, QStringLiteral("me@example.org"));
    EXPECT_EQ(saved.nameTemplate, QStringLiteral("%A/%D/%N %T"));
    EXPECT_EQ(saved.id3Version, 4);
    EXPECT_FALSE(saved.coverArt);
    int32_t number = 0;
    ASSERT_TRUE(ReadNumber(number, kId3VersionValue));
    EXPECT_EQ(number, 4);

    // A new dialog reads the stored settings, so its fields show what the first OK saved.
    okWith([](TfmOptions& d) { // shown as saved the next time
        EXPECT_EQ(d.Tags.EditEmail->text(), QStringLiteral("me@example.org"));
        EXPECT_EQ(d.Tags.ComboId3Version->currentText(), QStringLiteral("ID3v2.4"));
        EXPECT_FALSE(d.Tags.CheckCoverArt->isChecked());
    });
}

// The cases cover an address without "@", an address carrying CR LF plus a command, a template
// with an unknown %Q, and a template that ends in "/" and so has no file name. Each must leave the
// dialog open with exactly one message that names the problem.
TEST_F(TagOptions, UnusableAddressOrTemplateIsRefusedAndNothingIsSaved)
{
    struct Case {
        const char* email;
        const char* pattern;
        const char* said;
    } const cases[] = {
        { "me at example.org", "", "e-mail" },
        { "me@example.org\r\nQUIT", "", "e-mail" },
        { "", "%A/%Q", "%Q" },
        { "", "%A/", "without a file name" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email + std::string(" | ") + c.pattern);
        // Clearing the recorder between cases makes the size check count only this case's message.
        boxes.boxes.clear();
        const int result = okWith([&](TfmOptions& d) {
            // Moving this control means any partial apply would store MP3BitRate. Its absence
            // below shows nothing was written.
            d.TrackBar1->setValue(13);
            d.Tags.EditEmail->setText(QString::fromUtf8(c.email));
            d.Tags.EditNameTemplate->setText(QString::fromUtf8(c.pattern));
        });
        EXPECT_NE(result, 1);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromUtf8(c.said)))
            << boxes.boxes[0].text.toStdString();
        QString text;
        int32_t number = 0;
        EXPECT_FALSE(ReadText(text, kEmailValue));
        EXPECT_FALSE(ReadNumber(number, "MP3BitRate")) << "nothing of the dialog was applied";
    }
}

struct TaggedRip : ::testing::Test {
    TaggedRip() { dialogtest::useTrackByTrackRips(); }

    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    dialogtest::MappedDisc disc { { 30, 45 } };
    testsupport::ScopedTempDir out;
    // folder is initialised from out, so out must stay declared above it; members are built in
    // declaration order.
    QString folder = QString::fromStdString(out.path().string());
};

TEST_F(TaggedRip, Mp3AndWavFilesCarryTitleAndNumbers)
{
    for (const int mode : { 0, 1 }) {
        SCOPED_TRACE(mode == 0 ? "mp3" : "wav");
        RowList list = RowList::musicRows(2);
        // The slash becomes "_" in the file name, but the title tag keeps the original text.
        list.rows[1].title = QStringLiteral("Ça / va");
        TfmOutputSelect dialog(nullptr, list);
        dialog.Mode = mode;
        dialog.Edit1->setText(folder);
        dialog.CheckBox2->setChecked(true);
        ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrOk);
        const QString file
            = folder + (mode == 0 ? QStringLiteral("/Ça _ va.MP3") : QStringLiteral("/Ça _ va.WAV"));
        EXPECT_EQ(field(file, "title"), "Ça / va");
        // Row 1 is the second of two, so track is 2 and tracktotal is 2.
        EXPECT_EQ(field(file, "track"), "2");
        EXPECT_EQ(field(file, "tracktotal"), "2");
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// The template with no artist or album data yields "Unknown Artist/Unknown Album". %N gives a
// two-digit number. In "../../escape" each slash becomes "_", so the title cannot add folder
// levels: "01 .._.._escape". The leading dots survive because the name starts with "01 ".
TEST_F(TaggedRip, NameTemplateMakesFoldersInsideTheOutputFolder)
{
    TagSettings tags;
    tags.nameTemplate = QStringLiteral("%A/%D/%N %T");
    WriteTagSettings(tags);
    RowList list = RowList::musicRows(2);
    list.rows[0].title = QStringLiteral("../../escape");
    TfmOutputSelect dialog(nullptr, list);
    dialog.Mode = 1;
    dialog.Edit1->setText(folder);
    ASSERT_EQ(pressAndRun(dialog, dialog.FlatButton2), mrOk);
    const QString album = folder + QStringLiteral("/Unknown Artist/Unknown Album/");
    EXPECT_EQ(QDir(album).entryList(QDir::Files, QDir::Name),
        QStringList({ QStringLiteral("01 .._.._escape.WAV"), QStringLiteral("02 Music 2.WAV") }));
    // The output folder holding only the artist folder shows no file was written outside it.
    EXPECT_EQ(
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({ "Unknown Artist" }));
    EXPECT_EQ(field(album + QStringLiteral("02 Music 2.WAV"), "title"), "Music 2");
}

TEST(TaggedConversion, ConverterKeepsTheSourcesTags)
{
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    testsupport::ScopedTempDir dir;
    const std::string wav = dir.file("song.wav");
    {
        const std::vector<uint32_t> one { 10 };
        dialogtest::MappedDisc disc(one);
        ASSERT_EQ(VLRDLL_Track_to_WAV('D', 1, wav.c_str(), nullptr), 1);
    }
    Tags tags(VLRDLL_Tags_Create());
    VLRDLL_Tags_Set(tags.get(), "title", "Kept");
    VLRDLL_Tags_Set(tags.get(), "artist", "Someone");
    ASSERT_EQ(VLRDLL_Tags_Write(wav.c_str(), tags.get(), 0), 1);

    // The seam replaces the open-files dialog with a list holding the WAV. It is restored after
    // the run; no ASSERT sits between, so restoring is never skipped.
    const vellora::OpenFilesSeam previous = vellora::SetOpenFilesSeam([&](const QString&, const QString&) {
        return std::optional<QStringList>(QStringList { QString::fromStdString(wav) });
    });
    TfmConverter dialog(nullptr);
    dialog.Mode = 1;
    dialog.FlatEdit2->setText(QString::fromStdString(dir.path().string()));
    dialog.FlatButton3->click();
    EXPECT_EQ(pressAndRun(dialog, dialog.FlatButton1), mrOk);
    vellora::SetOpenFilesSeam(previous);
    // In this dialog mode 1 produces song.MP3 beside the source. The source's title and artist
    // must reach it.
    const QString mp3 = QString::fromStdString(dir.file("song.MP3"));
    EXPECT_EQ(field(mp3, "title"), "Kept");
    EXPECT_EQ(field(mp3, "artist"), "Someone");
}

} // namespace
