// The main window's shell: shape, status texts, dragging, title strip, menus, About box and the
// addresses it opens.
#define QTEST_QPA_MOUSE_HANDLING
#include "About.h"
#include "Base.h"
#include "Image.h"
#include "ImageButton.h"
#include "MainWnd.h"
#include "Product.h"
#include "gui_test_support.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Counts calls to the engine's exit entry. It is reset in SetUp and checked after the window is
// deleted.
int g_exits = 0;
int32_t VLRCALL initNothing()
{
    return 1;
}
void VLRCALL countExit()
{
    ++g_exits;
}
VLR_THREAD VLRCALL noCheck()
{
    return 0;
}
// An engine whose init returns 1 and whose exit only counts. This lets the window be built without
// a real engine.
const vellora::EngineEntry kQuietEngine { &initNothing, &countExit, &noCheck };

// Catches what the window hands to the desktop instead of opening it.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Registers this object as the desktop handler for four schemes. QDesktopServices::openUrl
    // then calls open with the address instead of starting a program.
    UrlCatcher()
    {
        for (const char* scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Removes the four handlers, so later tests reach the real opener again.
    ~UrlCatcher() override
    {
        for (const char* scheme : { "http", "https", "mailto", "file" })
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

// Members are built in declaration order. The settings folder and box recorder exist before SetUp
// creates the window, so any settings the window touches go to the fresh folder and any box it
// raises is recorded.
struct Shell : ::testing::Test {
    guitest::ScopedSettings settings;
    guitest::BoxRecorder boxes;
    TfmMainWnd* w = nullptr;

    void SetUp() override
    {
        g_exits = 0;
        w = new TfmMainWnd(kQuietEngine);
        w->move(100, 100);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    // Deleting null is harmless, which DestructionStopsTheEngineOnce relies on after it deletes
    // and nulls the window itself.
    void TearDown() override { delete w; }
    QWindow* handle() { return w->windowHandle(); }
    void moveTo(QPoint p) { QTest::mouseMove(handle(), p); }
    // Moves the pointer first so the target gets its enter notice, then clicks at the target's
    // centre mapped into window coordinates.
    void click(QWidget* target)
    {
        const QPoint p = target->mapTo(w, target->rect().center());
        moveTo(p);
        QTest::mouseClick(handle(), Qt::LeftButton, {}, p);
    }
};

TEST_F(Shell, FramelessWindowTakesThePicturesSizeAndOutline)
{
    EXPECT_EQ(w->size(), QSize(574, 383));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Vellora"));
    // The outline's first row keeps columns 6 to 567, so (5,0) and (568,0) are cut away while both
    // bottom corners remain.
    EXPECT_EQ(w->mask(), w->WindowOutline());
    EXPECT_FALSE(w->mask().contains(QPoint(5, 0)));
    EXPECT_TRUE(w->mask().contains(QPoint(6, 0)));
    EXPECT_FALSE(w->mask().contains(QPoint(568, 0)));
    EXPECT_TRUE(w->mask().contains(QPoint(0, 382)));
    EXPECT_TRUE(w->mask().contains(QPoint(573, 382)));
    EXPECT_EQ(fmMainWnd, w);
}

// Also run with QT_SCALE_FACTOR=2 (test_app_scale2): there every picture is the one painted at twice the
// size, shown at the form's size, and the outline and places above stay in the form's units.
TEST_F(Shell, PicturesFollowTheScreensDensity)
{
    // Any ratio above 1 should select the pictures painted at twice the size, so the expected
    // ratio is only ever 1 or 2.
    const qreal ratio = qApp->devicePixelRatio() > 1.0 ? 2.0 : 1.0;
    const QList<TImage*> pictures = w->findChildren<TImage*>();
    ASSERT_GE(pictures.size(), 20); // the background, the buttons, bars and knobs
    for (const TImage* picture : pictures) {
        SCOPED_TRACE(picture->objectName().toStdString());
        const QPixmap shown = picture->pixmap();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.devicePixelRatio(), ratio);
        // The pixmap holds ratio times the widget's pixels, so at ratio 2 a 35 by 36 button holds
        // 70 by 72.
        EXPECT_EQ(shown.size(), picture->size() * ratio);
    }
}

TEST_F(Shell, ControlsSitInTheirPlaces)
{
    struct Place {
        QWidget* control;
        QRect rect;
    };
    // IB_Play and IB_Pause share one rectangle, as do IB_Repeat and IB_Repeat1. The visibility
    // checks below decide which of each pair shows.
    const Place places[] = {
        { w->Image1, { 0, 0, 574, 383 } },
        { w->ImageButton5, { 493, 7, 15, 13 } },
        { w->ImageButton4, { 519, 7, 15, 13 } },
        { w->ImageButton3, { 546, 7, 15, 13 } },
        { w->ToolBar1, { 8, 24, 260, 20 } },
        { w->FlatPanel1, { 24, 60, 407, 244 } },
        { w->Panel1, { 19, 54, 417, 292 } },
        { w->Image2, { 0, 0, 417, 292 } },
        { w->ImageButton1, { 448, 57, 117, 137 } },
        { w->ImageButton6, { 448, 202, 117, 137 } },
        { w->IB_Play, { 29, 312, 35, 36 } },
        { w->IB_Pause, { 29, 312, 35, 36 } },
        { w->IB_Stop, { 72, 313, 24, 35 } },
        { w->IB_Previous, { 237, 327, 32, 20 } },
        { w->IB_Back, { 274, 327, 32, 20 } },
        { w->IB_Forward, { 312, 327, 32, 20 } },
        { w->IB_Next, { 350, 327, 32, 20 } },
        { w->IB_Repeat, { 389, 327, 32, 20 } },
        { w->IB_Repeat1, { 389, 327, 32, 20 } },
        { w->PanelPosition, { 144, 312, 289, 13 } },
        { w->ImagePosition, { 3, 4, 279, 5 } },
        { w->ImagePosTracker, { 3, 1, 6, 11 } },
        { w->ImageVolume, { 156, 330, 65, 13 } },
        { w->ImageVolTracker, { 168, 329, 6, 16 } },
        { w->StatusLabel, { 12, 361, 145, 13 } },
    };
    for (const auto& p : places)
        EXPECT_EQ(p.control->geometry(), p.rect) << qPrintable(p.control->objectName());
    EXPECT_TRUE(w->Panel1->isVisible()) << "no drive is current at start";
    EXPECT_FALSE(w->IB_Pause->isVisible());
    EXPECT_TRUE(w->IB_Repeat1->isVisible());
    EXPECT_TRUE(w->StatusLabel->text().isEmpty());
    // The title-strip buttons have no hint and no label. That is why the pointer over them leaves
    // the welcome text in place.
    for (auto* b : { w->ImageButton3, w->ImageButton4, w->ImageButton5 }) {
        EXPECT_TRUE(b->Hint().isEmpty());
        EXPECT_EQ(b->StatusLabel(), nullptr);
    }
    EXPECT_EQ(w->ImageButton1->StatusLabel(), w->StatusLabel);
    EXPECT_EQ(w->IB_Next->Hint(), QStringLiteral("Next music"));
    EXPECT_EQ(w->Image2->Hint(), QStringLiteral("Visit Vellora homepage"));
}

TEST_F(Shell, StatusTextFollowsThePointer)
{
    moveTo(QPoint(300, 10)); // background of the title strip
    EXPECT_EQ(w->StatusLabel->text(), QStringLiteral("Welcome to Vellora!"));
    moveTo(QPoint(500, 100)); // the large "Convert CD to MP3" button
    EXPECT_EQ(w->StatusLabel->text(), QStringLiteral("Convert CD to MP3"));
    moveTo(QPoint(200, 150)); // off it onto the no-disc picture, a control of its own
    EXPECT_EQ(w->StatusLabel->text(), QString());
    moveTo(QPoint(440, 360)); // background again
    EXPECT_EQ(w->StatusLabel->text(), QStringLiteral("Welcome to Vellora!"));
    moveTo(QPoint(500, 13)); // a title strip button: no hint, not background
    EXPECT_EQ(w->StatusLabel->text(), QStringLiteral("Welcome to Vellora!"));
    // IsBackgroundAt is true only where no control lies, such as the title strip. The status label
    // and the toolbar count as controls.
    EXPECT_TRUE(w->IsBackgroundAt(QPoint(300, 10)));
    EXPECT_FALSE(w->IsBackgroundAt(QPoint(20, 365))) << "the status label is a control";
    EXPECT_FALSE(w->IsBackgroundAt(QPoint(30, 30))) << "the toolbar";
}

TEST_F(Shell, DraggingTheBackgroundMovesTheWindow)
{
    const QPoint start = w->pos();
    QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(300, 10));
    QTest::mouseMove(handle(), QPoint(340, 30));
    // The window moved with the pointer: the release comes at the same spot of the window.
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(300, 10));
    // The pointer moved by (40,20) while held, so the window moved by the same amount.
    EXPECT_EQ(w->pos(), start + QPoint(40, 20));

    const QPoint before = w->pos();
    const QPoint onButton = w->ImageButton1->geometry().center();
    QTest::mousePress(handle(), Qt::LeftButton, {}, onButton);
    QTest::mouseMove(handle(), onButton + QPoint(30, 30));
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, onButton + QPoint(30, 30));
    EXPECT_EQ(w->pos(), before) << "dragging a picture button does not move the window";
}

// Lists a menu's item texts in order, with "-" for each separator, so a whole menu compares as one
// list.
QStringList captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(Shell, ToolbarMenusAndTheirItems)
{
    const QToolButton* buttons[]
        = { w->ToolButtonFile, w->ToolButtonActions, w->ToolButtonPlayer, w->ToolButtonHelp };
    const char* texts[] = { "&File", "&Actions", "&CD Player", "&Help" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buttons[i]->text(), QString::fromLatin1(texts[i]));
        // The four toolbar buttons are 65 wide and sit side by side, so the i-th starts at i times
        // 65.
        EXPECT_EQ(buttons[i]->geometry(), QRect(i * 65, 0, 65, 19));
    }
    EXPECT_EQ(captions(w->PopupMenu1),
        (QStringList {
            "Select CDROM    ", "Refresh CD", "Open disc image...", "-", "Options...", "-", "Exit" }));
    EXPECT_EQ(captions(w->PopupMenu2),
        (QStringList { "CD to MP3...", "CD to WAV...", "CD to FLAC...", "WAV to MP3...", "MP3 to WAV...", "-",
            "Disc information..." }));
    EXPECT_EQ(captions(w->PopupMenu3),
        (QStringList {
            "Play", "Stop", "Repeat", "-", "Previous track   ", "Next track", "Forward", "Back" }));
    EXPECT_EQ(captions(w->PopupMenu4), (QStringList { "Content", "-", "Homepage", "About..." }));
    EXPECT_TRUE(w->Repeat1->isChecked());
    // Each of these items must carry an icon that can be drawn at 16 by 16.
    for (QAction* item : { w->SelectCDROM1->menuAction(), w->Options2, w->N31, w->N41, w->WAVtoMP32,
             w->MP3toWAV2, w->Content2, w->About2 }) {
        EXPECT_FALSE(item->icon().isNull()) << qPrintable(item->text());
        EXPECT_EQ(item->icon().pixmap(16, 16).size(), QSize(16, 16));
    }
    EXPECT_TRUE(w->PopupMenu1->styleSheet().contains(QStringLiteral("#B7C9E6")));
}

TEST_F(Shell, AboutBoxShowsTheProductAndCloses)
{
    UrlCatcher urls;
    bool inspected = false;
    // A zero-delay timer fires inside the event loop that the box runs during trigger(). The
    // checks therefore see the box while it is open.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(AboutBox, nullptr);
        TAboutBox* box = AboutBox;
        inspected = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("About Vellora"));
        EXPECT_EQ(box->size(), QSize(265, 190));
        EXPECT_EQ(box->parentWidget(), w);
        EXPECT_EQ(box->ProductName->text(), QStringLiteral("Vellora "));
        EXPECT_EQ(box->LabelVersion->text(), QStringLiteral(" v 1.0 "));
        EXPECT_EQ(box->LabelHomepage->text(), QStringLiteral("Homepage:"));
        EXPECT_EQ(box->LabelEmail->text(), QStringLiteral("Email:"));
        EXPECT_EQ(box->UrlHome->text(), QStringLiteral(VELLORA_APP_HOMEPAGE_URL));
        EXPECT_EQ(box->UrlEmail->text(), QStringLiteral(VELLORA_APP_SUPPORT_MAIL));
        EXPECT_TRUE(box->UrlHome->font().underline());
        EXPECT_EQ(box->FlatButton1->geometry(), QRect(96, 152, 73, 25));
        EXPECT_EQ(box->focusWidget(), box->FlatButton1);
        Q_EMIT box->UrlHome->clicked();
        Q_EMIT box->UrlEmail->clicked();
        // Clicking this button closes the box, which lets trigger() below return.
        box->FlatButton1->click();
    });
    // Returns only after the box has closed.
    w->About2->trigger();
    EXPECT_TRUE(inspected);
    EXPECT_EQ(AboutBox, nullptr) << "the box lives only while its command runs";
    // The two address labels opened one address each: first the homepage, then mail to the support
    // address.
    ASSERT_EQ(urls.opened.size(), 2);
    EXPECT_EQ(urls.opened[0], QUrl(QStringLiteral(VELLORA_APP_HOMEPAGE_URL)));
    EXPECT_EQ(urls.opened[1], QUrl(QStringLiteral("mailto:" VELLORA_APP_SUPPORT_MAIL)));
}

TEST_F(Shell, HelpAndHomepageOpenTheirAddresses)
{
    UrlCatcher urls;
    // The help item and ImageButton5 open the guide. The Homepage item and the Image2 picture open
    // the homepage. The expectations below follow this order.
    w->Content2->trigger();
    click(w->ImageButton5);
    w->Homepage2->trigger();
    click(w->Image2);
    ASSERT_EQ(urls.opened.size(), 4);
    // No viewer for compiled help here: the guide beside the program opens instead.
    const QUrl guide = QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("/vellora.html"));
    EXPECT_EQ(urls.opened[0], guide);
    EXPECT_EQ(urls.opened[1], guide);
    EXPECT_EQ(urls.opened[2], QUrl(QStringLiteral(VELLORA_APP_HOMEPAGE_URL)));
    EXPECT_EQ(urls.opened[3], QUrl(QStringLiteral(VELLORA_APP_HOMEPAGE_URL)));
}

TEST_F(Shell, AnAddressTheDesktopCannotOpenIsShownToOpenByHand)
{
    // The real opener's process, with stand-ins for xdg-open: /bin/true opened it, /bin/false found no
    // program for it, and an opener that cannot be started at all.
    boxes.boxes.clear(); // the window's "no CD-ROM" box
    // Polls every 10 ms for up to 500 rounds, about five seconds, because the boxes arrive through
    // the event loop rather than during trigger().
    auto waitForBoxes = [&](std::size_t n) {
        for (int i = 0; i < 500 && boxes.boxes.size() < n; ++i)
            QTest::qWait(10);
    };
    vellora::InstallDesktopOpener(QStringLiteral("/bin/true"));
    w->Homepage2->trigger();
    // The opener at /bin/true raised no box, so only one box is awaited after /bin/false.
    vellora::InstallDesktopOpener(QStringLiteral("/bin/false"));
    w->Homepage2->trigger();
    waitForBoxes(1);
    vellora::InstallDesktopOpener(QStringLiteral("/no/such/opener"));
    w->Content2->trigger();
    waitForBoxes(2);
    for (const char* scheme : { "http", "https", "mailto", "file" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    // Exactly two boxes, since the opener that succeeded raised none.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    const QString byHand
        = QStringLiteral("The desktop has no program that opens this. Please open it by hand:\n");
    EXPECT_EQ(
        boxes.boxes[0].text.toStdString(), (byHand + QStringLiteral(VELLORA_APP_HOMEPAGE_URL)).toStdString());
    // The help item's box names the help file path rather than a web address.
    EXPECT_EQ(boxes.boxes[1].text.toStdString(), (byHand + TfmMainWnd::HelpFilePath()).toStdString());
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.owner, w);
        EXPECT_EQ(box.caption, QStringLiteral("Vellora"));
        EXPECT_EQ(box.icon, vellora::BoxIcon::Warning);
    }
}

TEST_F(Shell, TitleButtonsMinimiseAndClose)
{
    click(w->ImageButton4);
    EXPECT_TRUE(w->isMinimized());
    w->showNormal();

    // The close button asks the application to end its event loop.
    QTimer::singleShot(0, [&] { Q_EMIT w->ImageButton3->clicked(); });
    QTimer guard;
    guard.setSingleShot(true);
    // If the close never ends the loop, the guard exits it with 99 after five seconds, so the test
    // fails instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(5000);
    // A result of 0 shows that the close button, not the guard, ended the loop.
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(Shell, DestructionStopsTheEngineOnce)
{
    // Deleting the window calls the engine's exit once and clears the global fmMainWnd. w is then
    // nulled so TearDown deletes nothing.
    delete w;
    w = nullptr;
    EXPECT_EQ(g_exits, 1);
    EXPECT_EQ(fmMainWnd, nullptr);
}

} // namespace

#include "main_window_test.moc"
