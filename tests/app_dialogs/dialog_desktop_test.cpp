// How the dialogs meet the desktop: their frame buttons, where they and the message boxes appear, where
// the pickers open, "~" in folder texts and the bit rate beside the options slider.
#include "About.h"
#include "AppMessage.h"
#include "Base.h"
#include "Converter.h"
#include "Option.h"
#include "Output.h"
#include "RipReport.h"
#include "dialog_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using dialogtest::RowList;

// Runs look on the modal window that opens next (a box or a picker), then closes it.
void whenModalOpens(const std::function<void(QWidget&)>& look)
{
    // A zero timer fires once the modal window's own event loop runs, so this must be called
    // before the blocking call that opens it; the window is closed with reject only if it is a
    // QDialog.
    QTimer::singleShot(0, [look] {
        QWidget* modal = QApplication::activeModalWidget();
        // A failed ASSERT here returns only from this lambda and leaves the modal window open.
        ASSERT_NE(modal, nullptr);
        look(*modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
}

QPoint centreOf(const QRect& r)
{
    // Integer halves: a rect at x 40 with width 574 has its centre x at 40 + 287 = 327.
    return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

void expectCentredOn(const QWidget& window, const QRect& area, const char* what)
{
    // Frame centres are compared, and a difference of up to one pixel each way is accepted for the
    // rounding of odd sizes.
    const QPoint d = centreOf(window.frameGeometry()) - centreOf(area);
    EXPECT_LE(std::abs(d.x()), 1) << what;
    EXPECT_LE(std::abs(d.y()), 1) << what;
}

QRect screenArea()
{
    // The primary screen's area without the space the desktop reserves for panels.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A stand-in for the main window: an owner placed off the screen's centre.
struct Owner {
    Owner()
    {
        // Shown, so the owner has a real frame on screen to centre on.
        widget.setGeometry(40, 30, 574, 383);
        widget.show();
    }
    QWidget widget;
};

TEST(DialogFrame, DialogsAndBoxesCarryOnlyTheSystemMenuAndTheCloseBox)
{
    guitest::ScopedSettings settings;
    const RowList rows = RowList::musicRows(1);
    TfmOutputSelect rip(nullptr, rows);
    TfmConverter converter(nullptr);
    TfmOptions options(nullptr);
    TAboutBox about(nullptr);
    Qt::WindowFlags boxFlags;
    // The box is modal, so its flags are read from inside its loop before ShowBox returns.
    whenModalOpens([&](QWidget& box) { boxFlags = box.windowFlags(); });
    vellora::ShowBox(nullptr, QStringLiteral("text"), vellora::BoxIcon::Information);

    const std::pair<const char*, Qt::WindowFlags> windows[]
        = { { "rip", rip.windowFlags() }, { "converter", converter.windowFlags() },
              { "options", options.windowFlags() }, { "about", about.windowFlags() }, { "box", boxFlags } };
    for (const auto& [name, flags] : windows) {
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << name;
        // With CustomizeWindowHint set, the frame shows only the buttons the hints ask for, so the
        // absent minimise and maximise hints take effect.
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint) << name << ": the frame is what the flags say";
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << name;
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << name;
    }
}

TEST(DialogFrame, AMinimisedDialogComesBack)
{
    guitest::ScopedSettings settings;
    TfmConverter dialog(nullptr);
    bool back = false;
    // The timers are owned by the dialog and run inside exec; 50 ms after minimising, the dialog
    // must be visible and not minimised, and done ends the loop either way.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.showMinimized();
        QTimer::singleShot(50, &dialog, [&] {
            back = !dialog.isMinimized() && dialog.isVisible();
            dialog.done(mrCancel);
        });
    });
    dialog.exec();
    EXPECT_TRUE(back);
}

TEST(DialogPlacement, BoxesDialogsAndReportsCentreOnTheirOwner)
{
    guitest::ScopedSettings settings;
    Owner owner;
    // Off the screen's centre, with room around it for the larger dialogs.
    owner.widget.move(100, 150);
    const QRect ownerArea = owner.widget.frameGeometry();
    // If the owner's centre were the screen's, centring on either one would pass the checks.
    ASSERT_NE(centreOf(ownerArea), centreOf(screenArea()));

    // Each watcher is set just before the exec it watches, because exec blocks until the watcher
    // rejects the dialog.
    whenModalOpens([&](QWidget& box) { expectCentredOn(box, ownerArea, "box"); });
    vellora::ShowBox(&owner.widget, QStringLiteral("a box on its owner"), vellora::BoxIcon::Error);

    const RowList rows = RowList::musicRows(1);
    TfmOutputSelect rip(&owner.widget, rows);
    whenModalOpens([&](QWidget& shown) { expectCentredOn(shown, ownerArea, "rip dialog"); });
    rip.exec();
    TfmConverter converter(&owner.widget);
    whenModalOpens([&](QWidget& shown) { expectCentredOn(shown, ownerArea, "converter dialog"); });
    converter.exec();

    TfmOptions options(&owner.widget);
    whenModalOpens([&](QWidget& shown) { expectCentredOn(shown, ownerArea, "options dialog"); });
    options.exec();
    TAboutBox about(&owner.widget);
    whenModalOpens([&](QWidget& shown) { expectCentredOn(shown, ownerArea, "about box"); });
    about.exec();
    DiscRipReport result;
    result.exitStatus = 0;
    TRipReport report(&owner.widget, result);
    whenModalOpens([&](QWidget& shown) { expectCentredOn(shown, ownerArea, "rip report"); });
    report.exec();
}

TEST(DialogPlacement, ADialogOfAWindowAtTheScreensEdgeStaysOnTheScreen)
{
    guitest::ScopedSettings settings;
    Owner owner;
    // At the screen's top-left corner, centring the wider report on the window would put its left
    // edge off the screen.
    owner.widget.move(screenArea().topLeft());
    DiscRipReport result;
    result.exitStatus = 0;
    TRipReport report(&owner.widget, result); // wider than the window
    whenModalOpens([&](QWidget& shown) {
        EXPECT_TRUE(screenArea().contains(shown.frameGeometry()))
            << shown.frameGeometry().x() << "," << shown.frameGeometry().y();
    });
    report.exec();
}

TEST(DialogPlacement, ABoxWhoseOwnerIsNotShownYetSitsInTheMiddleOfTheScreen)
{
    // Never shown, so the box has no frame to centre on and takes the middle of the screen
    // instead.
    QWidget hidden; // the main window while it is being created
    hidden.setGeometry(0, 0, 574, 383);
    whenModalOpens([&](QWidget& box) { expectCentredOn(box, screenArea(), "box"); });
    vellora::ShowBox(&hidden, QStringLiteral("There is no any CDROMs!"), vellora::BoxIcon::Error);
}

// A home folder of its own, with or without a Music folder.
struct HomeFolder {
    guitest::ScopedSettings settings; // no user-dirs file: the Music folder is HOME/Music
    testsupport::ScopedTempDir dir;
    // Members build in order: HOME points at the temp folder before path is read, and
    // canonicalPath resolves links so paths compare equal with those the code returns.
    testsupport::ScopedEnv env { "HOME", dir.path().string() };
    QString path = QDir(QString::fromStdString(dir.path().string())).canonicalPath();
    QString make(const QString& name) const
    {
        // mkpath also makes any missing parent, as for old/wavs.
        QDir(path).mkpath(name);
        return path + QLatin1Char('/') + name;
    }
};

TEST(FolderTexts, TildeStandsForTheHomeFolder)
{
    HomeFolder home;
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("~"), home.path },
        { QStringLiteral("~/"), home.path + QStringLiteral("/") },
        { QStringLiteral("~/Music/rips"), home.path + QStringLiteral("/Music/rips") },
        { QStringLiteral("~other/rips"), QStringLiteral("~other/rips") }, // another user's: left alone
        { QStringLiteral("/data/~/rips"), QStringLiteral("/data/~/rips") },
        { QStringLiteral("rips~"), QStringLiteral("rips~") },
        { QString(), QString() },
    };
    // Only a leading ~ on its own or followed by / is expanded; ~user, a ~ inside a path, a
    // trailing ~ and an empty text stay as given.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ExpandHomeFolder(text), expected) << qPrintable(text);
}

TEST(FolderTexts, PickersOpenAtTheNamedFolderElseMusicElseHome)
{
    HomeFolder home;
    const QString rips = home.make(QStringLiteral("rips"));
    EXPECT_EQ(PickerStartFolder(rips), rips);
    EXPECT_EQ(PickerStartFolder(QStringLiteral("~/rips")), rips);
    // This fresh home has no Music folder yet, so a missing folder falls back to home.
    EXPECT_EQ(PickerStartFolder(QStringLiteral("/no/such/folder")), home.path) << "no Music folder yet";
    const QString music = home.make(QStringLiteral("Music"));
    EXPECT_EQ(PickerStartFolder(QStringLiteral("/no/such/folder")), music);
    EXPECT_EQ(PickerStartFolder(QString()), music);
}

TEST(FolderTexts, TheRipDialogsFolderPickerOpensAtItsFolder)
{
    HomeFolder home;
    const QString rips = home.make(QStringLiteral("rips"));
    const RowList rows = RowList::musicRows(1);
    TfmOutputSelect dialog(nullptr, rows);
    QString opened;
    // No Music folder is made here, so the missing folder opens at home while ~/rips opens at
    // rips.
    for (const QString& text : { QStringLiteral("~/rips"), QStringLiteral("/no/such/folder") }) {
        dialog.Edit1->setText(text);
        // The picker is rejected, which takes the cancel path that must leave the text alone.
        whenModalOpens([&](QWidget& picker) {
            auto* files = qobject_cast<QFileDialog*>(&picker);
            ASSERT_NE(files, nullptr);
            opened = QDir(files->directory()).canonicalPath();
        });
        dialog.FlatButton1->click();
        EXPECT_EQ(opened, text.startsWith(QLatin1Char('~')) ? rips : home.path) << qPrintable(text);
        EXPECT_EQ(dialog.Edit1->text(), text) << "cancelling the picker leaves the folder text";
    }
}

TEST(FolderTexts, TheSourcePickerOpensWhereTheLastChoiceCameFrom)
{
    HomeFolder home;
    const QString music = home.make(QStringLiteral("Music"));
    const QString elsewhere = home.make(QStringLiteral("old/wavs"));
    TfmConverter dialog(nullptr);
    // With no earlier choice the picker starts at Music; after a choice it starts at the folder of
    // the chosen file.
    EXPECT_EQ(dialog.SourceStartFolder(), music);
    const auto previous = vellora::SetOpenFilesSeam([&](const QString&, const QString&) {
        return std::optional<QStringList>(QStringList { elsewhere + QStringLiteral("/a.wav") });
    });
    dialog.FlatButton3->click();
    // The seam is put back at once, so the fixed answer serves only this click.
    vellora::SetOpenFilesSeam(previous);
    EXPECT_EQ(dialog.SourceStartFolder(), elsewhere);
}

TEST(FolderTexts, ConvertTakesATildeFolderAsTheHomeFolder)
{
    HomeFolder home;
    guitest::BoxRecorder boxes;
    // A one-track disc of 30 sectors, mapped as drive D: while disc lives.
    dialogtest::MappedDisc disc { { 30 } };
    const RowList rows = RowList::musicRows(1);
    TfmOutputSelect dialog(nullptr, rows);
    dialog.Mode = 1;
    dialog.Edit1->setText(QStringLiteral("~/rips"));

    // The rip must make HOME/rips, write the track there, put the expanded path in the edit and
    // store it under CD2MP3WAVDirectory.
    ASSERT_EQ(dialogtest::pressAndRun(dialog, dialog.FlatButton2), mrOk);

    EXPECT_TRUE(boxes.boxes.empty()) << "no \"Can not create the specified directory!\"";
    const QString rips = home.path + QStringLiteral("/rips");
    EXPECT_TRUE(QFileInfo::exists(rips + QStringLiteral("/Music 1.WAV")));
    EXPECT_EQ(dialog.Edit1->text(), rips);
    QString saved;
    ASSERT_TRUE(ReadText(saved, "CD2MP3WAVDirectory"));
    EXPECT_EQ(saved, rips);
}

TEST(OptionsBitRate, TheRateShowsBesideTheSlider)
{
    guitest::ScopedSettings settings;
    GlobalOptionBlock block {};
    // The whole option block is read first, so only BitRate changes when it is written back,
    // before the dialog loads it.
    VLRDLL_GetGlobalOption(&block);
    block.BitRate = 192;
    VLRDLL_SetGlobalOption(&block);
    TfmOptions dialog(nullptr);
    QString shownAtStart;
    // Checked from inside exec once the dialog is shown; clicking FlatButton2 then ends the loop.
    QTimer::singleShot(0, &dialog, [&] {
        shownAtStart = dialog.LabelBitRate->text();
        // Each slider move must relabel at once: position 0 shows 32 kbit/s and position 13 shows
        // 320.
        const std::pair<int, const char*> positions[]
            = { { 0, "32 kbit/s" }, { 8, "128 kbit/s" }, { 12, "256 kbit/s" }, { 13, "320 kbit/s" } };
        for (const auto& [position, text] : positions) {
            dialog.TrackBar1->setValue(position);
            EXPECT_EQ(dialog.LabelBitRate->text(), QString::fromLatin1(text));
        }
        dialog.FlatButton2->click();
    });
    dialog.exec();
    EXPECT_EQ(shownAtStart, QStringLiteral("192 kbit/s"));
    // Between the two end labels, clear of both.
    EXPECT_EQ(dialog.LabelBitRate->parentWidget(), static_cast<QWidget*>(dialog.GroupBox1));
    EXPECT_FALSE(dialog.LabelBitRate->geometry().intersects(dialog.Label1->geometry()));
    EXPECT_FALSE(dialog.LabelBitRate->geometry().intersects(dialog.Label2->geometry()));
}

} // namespace
