// The disc information dialog on the main window: album and artist from the local store shown beside the
// toolbar, edits in the dialog flowing into the track list, outside text kept plain.
#include "DiscInfoDialog.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

namespace {

using maintest::audioTracks;

struct DiscInfo : maintest::MainWindowTest {
    testsupport::ScopedTempDir store;
    testsupport::ScopedEnv storeEnv { "VELLORA_CDDB_DIR", store.path().string() };
    // Nothing leaves the machine: the services are a closed port.
    testsupport::ScopedEnv mb { "VELLORA_MUSICBRAINZ_URL", "http://127.0.0.1:9" };
    testsupport::ScopedEnv cddb { "VELLORA_CDDB_URL", "http://127.0.0.1:9/~cddb/cddb.cgi" };
};

} // namespace

TEST_F(DiscInfo, StoredAlbumShowsAndEditedTitlesReachTheList)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75, 75, 75 })));
    EXPECT_EQ(w->AlbumLabel->text(), QString());
    // File the disc in the store as an earlier edit would have, then read the disc again.
    VLR_DISC* disc = VLRDLL_Disc_Blank('D');
    ASSERT_NE(disc, nullptr);
    VLRDLL_Disc_Set(disc, "album", "<b>Harbour</b> Nights");
    VLRDLL_Disc_Set(disc, "albumartist", "Mira Holt");
    VLRDLL_Disc_SetTrack(disc, 0, "title", "Low Tide");
    ASSERT_TRUE(VLRDLL_Disc_Save(disc));
    VLRDLL_Disc_Free(disc);
    w->N21Click();
    // Shown as written, cut with an ellipsis where the strip ends.
    EXPECT_TRUE(w->AlbumLabel->text().startsWith(QStringLiteral("Mira Holt - <b>Harbour</b>")))
        << qPrintable(w->AlbumLabel->text());
    EXPECT_EQ(w->AlbumLabel->textFormat(), Qt::PlainText);

    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TDiscInfoDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Album->text(), QStringLiteral("<b>Harbour</b> Nights"));
        ASSERT_EQ(dialog->Tracks->rowCount(), 3);
        EXPECT_EQ(dialog->Tracks->item(0, 1)->text(), QStringLiteral("Low Tide"));
        dialog->Album->setText(QStringLiteral("Harbour Nights"));
        dialog->Tracks->item(1, 1)->setText(QStringLiteral("Signal Fires"));
        dialog->Tracks->item(1, 2)->setText(QStringLiteral("Guest Singer"));
        edited = true;
        dialog->accept();
    });
    w->DiscInfoClick();
    ASSERT_TRUE(edited);
    EXPECT_TRUE(w->AlbumLabel->text().startsWith(QStringLiteral("Mira Holt - Harbour N")))
        << qPrintable(w->AlbumLabel->text());
    const auto list = rows();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NE(list[0].find("|Low Tide|"), std::string::npos) << list[0];
    EXPECT_NE(list[1].find("|Signal Fires|"), std::string::npos) << list[1];
    ASSERT_NE(w->DiscMetadata(), nullptr);
    EXPECT_STREQ(VLRDLL_Disc_GetTrack(w->DiscMetadata(), 1, "artist"), "Guest Singer");

    // Another disc: the record goes with the old one.
    removeDisc("d");
    w->N21Click();
    EXPECT_EQ(w->AlbumLabel->text(), QString());
    EXPECT_EQ(w->DiscMetadata(), nullptr);
}

// On a small screen, or at twice the scale (run again with QT_SCALE_FACTOR=2), the dialog keeps to the
// screen's free area, centred on the main window where it can, and its fields scroll instead.
TEST_F(DiscInfo, FitsTheScreenOrScrolls)
{
    openWindow("D=" + writeDisc("d", audioTracks({ 75, 75, 75 })));
    bool looked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TDiscInfoDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const QRect free = dialog->screen()->availableGeometry();
        EXPECT_TRUE(free.contains(dialog->frameGeometry()))
            << "dialog " << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height()
            << " on a free area of " << free.width() << "x" << free.height();
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("Scroll"));
        ASSERT_NE(scroll, nullptr);
        const QWidget* content = scroll->widget();
        // Whatever does not fit can be scrolled to.
        if (content->minimumSizeHint().height() > scroll->viewport()->height()) {
            EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        }
        EXPECT_TRUE(dialog->findChild<QDialogButtonBox*>()->isVisible());
        looked = true;
        dialog->reject();
    });
    w->DiscInfoClick();
    EXPECT_TRUE(looked);
}
