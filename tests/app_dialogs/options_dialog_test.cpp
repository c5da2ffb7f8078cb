// The options dialog against the real engine and the settings store.
#include "Base.h"
#include "Option.h"
#include "gui_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The block is zeroed before the engine fills it, so any field the engine leaves alone reads as
// zero.
GlobalOptionBlock engineOptions()
{
    GlobalOptionBlock block {};
    VLRDLL_GetGlobalOption(&block);
    return block;
}

// Every field but the rate and the server stays zero.
void setEngineOptions(int32_t bitRate, const char* server)
{
    GlobalOptionBlock block {};
    block.BitRate = bitRate;
    // strncpy copies at most size-1 bytes into the zeroed block, so the last byte stays a
    // terminator even for a server longer than the field.
    std::strncpy(block.CDDBServer, server, sizeof block.CDDBServer - 1);
    VLRDLL_SetGlobalOption(&block);
}

// Shows the dialog, lets act change it while it is open, and ends it with the given button.
int runOptions(TfmOptions& dialog, const std::function<void()>& act, QPushButton* TfmOptions::*button)
{
    // The zero-delay timer runs act once exec's loop is live; passing the button as a member
    // pointer lets one helper end the dialog with OK or Cancel.
    QTimer::singleShot(0, &dialog, [&] {
        act();
        (dialog.*button)->click();
    });
    return dialog.exec();
}

struct OptionsDialog : ::testing::Test {
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    // Each test starts from the same engine state: 128 kbit/s and a known server.
    void SetUp() override { setEngineOptions(128, "cddb.example.org:8880"); }
};

TEST_F(OptionsDialog, ShowsTheEngineOptionsAndATickedBoxWhenNothingIsSaved)
{
    EXPECT_EQ(BitRateTable.front(), 32);
    // Index 8 holds 128, so the fixture's rate puts the slider at 8.
    EXPECT_EQ(BitRateTable[8], 128);
    EXPECT_EQ(BitRateTable.back(), 320);
    TfmOptions dialog(nullptr);
    runOptions(
        dialog, [] {}, &TfmOptions::FlatButton2);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Option"));
    EXPECT_EQ(dialog.TrackBar1->value(), 8);
    EXPECT_EQ(dialog.FlatEdit1->text(), QStringLiteral("cddb.example.org:8880"));
    EXPECT_TRUE(dialog.FlatCheckBox1->isChecked());
}

TEST_F(OptionsDialog, OkAppliesAndSavesTheThreeValues)
{
    TfmOptions dialog(nullptr);
    const int result = runOptions(
        dialog,
        [&] {
            // Index 13 is the table's last entry, 320, the rate checked below.
            dialog.TrackBar1->setValue(13);
            dialog.FlatEdit1->setText(QStringLiteral("my.server:9999"));
            dialog.FlatCheckBox1->setChecked(false);
        },
        &TfmOptions::FlatButton1);
    EXPECT_EQ(result, 1);
    const GlobalOptionBlock now = engineOptions();
    EXPECT_EQ(now.BitRate, 320);
    EXPECT_STREQ(now.CDDBServer, "my.server:9999");
    int32_t number = 0;
    ASSERT_TRUE(ReadNumber(number, "MP3BitRate"));
    EXPECT_EQ(number, 320);
    QString text;
    ASSERT_TRUE(ReadText(text, "CDDB"));
    EXPECT_EQ(text, QStringLiteral("my.server:9999"));
    ASSERT_TRUE(ReadNumber(number, "CheckNewVersion"));
    // The unticked box is saved as 0.
    EXPECT_EQ(number, 0);

    // The next opening shows the box as saved.
    TfmOptions again(nullptr);
    runOptions(
        again, [] {}, &TfmOptions::FlatButton2);
    EXPECT_FALSE(again.FlatCheckBox1->isChecked());
}

TEST_F(OptionsDialog, RateNotInTheTableShowsAndSaves32)
{
    // 100 is not in the table, so the slider falls back to index 0 and OK then applies and saves
    // 32.
    setEngineOptions(100, "cddb.example.org:8880");
    TfmOptions dialog(nullptr);
    runOptions(
        dialog, [&] { EXPECT_EQ(dialog.TrackBar1->value(), 0); }, &TfmOptions::FlatButton1);
    EXPECT_EQ(engineOptions().BitRate, 32);
    int32_t number = 0;
    ASSERT_TRUE(ReadNumber(number, "MP3BitRate"));
    EXPECT_EQ(number, 32);
}

TEST_F(OptionsDialog, CancelLeavesEngineAndStoreUntouched)
{
    TfmOptions dialog(nullptr);
    const int result = runOptions(
        dialog,
        [&] {
            dialog.TrackBar1->setValue(2);
            dialog.FlatEdit1->setText(QStringLiteral("other:1"));
            dialog.FlatCheckBox1->setChecked(false);
        },
        &TfmOptions::FlatButton2);
    EXPECT_NE(result, 1);
    const GlobalOptionBlock now = engineOptions();
    EXPECT_EQ(now.BitRate, 128);
    EXPECT_STREQ(now.CDDBServer, "cddb.example.org:8880");
    int32_t number = 0;
    QString text;
    EXPECT_FALSE(ReadNumber(number, "MP3BitRate"));
    EXPECT_FALSE(ReadText(text, "CDDB"));
    EXPECT_FALSE(ReadNumber(number, "CheckNewVersion"));
}

TEST_F(OptionsDialog, ServerTextNeverPassesTheEnginesField)
{
    // 300 two-byte characters and a colon: the edit takes 267 characters, the field 267 bytes.
    const QString typed = QString(300, QChar(0x00E9)) + QStringLiteral(":1");
    TfmOptions dialog(nullptr);
    runOptions(
        dialog, [&] { dialog.FlatEdit1->setText(typed); }, &TfmOptions::FlatButton1);
    // The edit caps the text at VLR_SERVER_TEXT_SIZE-1 characters.
    EXPECT_EQ(dialog.FlatEdit1->text().size(), VLR_SERVER_TEXT_SIZE - 1);
    QString saved;
    ASSERT_TRUE(ReadText(saved, "CDDB"));
    // Each é takes two UTF-8 bytes, so the saved text is cut further than the edit's characters to
    // fit the field's bytes.
    EXPECT_LE(saved.toUtf8().size(), VLR_SERVER_TEXT_SIZE - 1);
    // The cut only shortens the text, keeping its start.
    EXPECT_TRUE(typed.startsWith(saved));
    // The saved text fits where the next start reads it.
    char field[VLR_SERVER_TEXT_SIZE];
    EXPECT_TRUE(ReadTextInto(field, sizeof field, "CDDB"));
}

} // namespace
