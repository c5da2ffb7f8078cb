// The picture button's three looks, its status-label text and its click, driven by real mouse events
// through the window (so the toolkit makes the enter and leave notices itself).
#define QTEST_QPA_MOUSE_HANDLING
#include "ImageButton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fills a 30 by 20 picture with one colour, so any sampled pixel tells which of the button's
// pictures is showing.
QPixmap solid(QRgb colour)
{
    QPixmap p(30, 20);
    p.fill(QColor::fromRgb(colour));
    return p;
}

constexpr QRgb kNormal = 0xFF102030;
constexpr QRgb kUp = 0xFF405060;
constexpr QRgb kDown = 0xFF708090;
// Differs from the three state pictures, so the tests can see that the picture set by SetPicture
// stays until the first state change.
constexpr QRgb kInitial = 0xFFA0B0C0;

// A window with two buttons sharing one status label.
struct Form {
    QWidget window;
    // Both buttons are handed this one label in setUp, so the shared-label test can watch a single
    // caption pass between them.
    QLabel* label = new QLabel(&window);
    TImageButton* a = new TImageButton(&window);
    TImageButton* b = new TImageButton(&window);
    // A point inside button a, a point inside button b, and a point below both buttons and above
    // the label.
    const QPoint inA { 15, 20 };
    const QPoint inB { 115, 20 };
    const QPoint outside { 60, 80 };

    Form()
    {
        window.resize(200, 120);
        label->setGeometry(0, 100, 200, 20);
        setUp(a, QPoint(0, 10), QStringLiteral("Convert CD to MP3"));
        setUp(b, QPoint(100, 10), QStringLiteral("Play audio cd"));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Starts the pointer outside every button, so each test's first move into a button
        // produces a real enter notice.
        QTest::mouseMove(window.windowHandle(), outside);
    }
    void setUp(TImageButton* button, QPoint pos, const QString& hint)
    {
        button->SetNormalBitMap(solid(kNormal));
        button->SetUpBitMap(solid(kUp));
        button->SetDownBitMap(solid(kDown));
        // Set after the three state pictures, so the button first shows kInitial rather than the
        // normal picture.
        button->SetPicture(solid(kInitial));
        button->move(pos);
        button->SetHint(hint);
        button->SetLabel(label);
    }
    QWindow* handle() { return window.windowHandle(); }
    void move(QPoint p) { QTest::mouseMove(handle(), p); }
    void press(QPoint p) { QTest::mousePress(handle(), Qt::LeftButton, {}, p); }
    void release(QPoint p) { QTest::mouseRelease(handle(), Qt::LeftButton, {}, p); }
};

QRgb shown(const TImageButton* button)
{
    // Samples one pixel. Since each picture is a single colour, that pixel identifies the picture
    // shown.
    return button->pixmap().toImage().pixel(5, 5);
}

TEST(ImageButton, HoverThenLeave)
{
    Form f;
    EXPECT_EQ(shown(f.a), kInitial);
    f.move(f.inA);
    EXPECT_TRUE(f.a->Hovering());
    EXPECT_EQ(shown(f.a), kUp);
    EXPECT_EQ(f.label->text(), QStringLiteral("Convert CD to MP3"));
    f.move(f.outside);
    EXPECT_FALSE(f.a->Hovering());
    EXPECT_EQ(shown(f.a), kNormal);
    EXPECT_EQ(f.label->text(), QString());
}

TEST(ImageButton, PressAndReleaseInsideClicksOnce)
{
    Form f;
    QSignalSpy clicks(f.a, &TImage::clicked);
    f.move(f.inA);
    f.press(f.inA);
    EXPECT_EQ(shown(f.a), kDown);
    f.release(f.inA);
    EXPECT_EQ(shown(f.a), kUp);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ImageButton, ReleaseOutsideAfterDraggingOffDoesNotClick)
{
    Form f;
    QSignalSpy clicks(f.a, &TImage::clicked);
    f.move(f.inA);
    f.press(f.inA);
    f.move(f.outside); // held: the leave comes from the move
    // Leaving while the button is held shows the normal picture, not the down one, and clears the
    // caption.
    EXPECT_EQ(shown(f.a), kNormal);
    EXPECT_FALSE(f.a->Hovering());
    EXPECT_EQ(f.label->text(), QString());
    f.release(f.outside);
    EXPECT_EQ(shown(f.a), kNormal);
    EXPECT_EQ(clicks.count(), 0);
}

TEST(ImageButton, ComingBackWhileHeldClicksOnRelease)
{
    Form f;
    QSignalSpy clicks(f.a, &TImage::clicked);
    f.move(f.inA);
    f.press(f.inA);
    f.move(f.outside);
    // Returning with the button still held counts as hovering again, so the release inside emits
    // clicked once.
    f.move(f.inA);
    EXPECT_EQ(shown(f.a), kUp) << "pressed back inside shows the up picture";
    EXPECT_EQ(f.label->text(), QStringLiteral("Convert CD to MP3"));
    f.release(f.inA);
    EXPECT_EQ(shown(f.a), kUp);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ImageButton, PressBeforeEnterKeepsThePressedPicture)
{
    Form f; // the pointer is outside: the button has had no enter notice
    const QPointF at(5, 5);
    // The press is sent straight to the button rather than through the window. No enter notice
    // precedes it, so Hovering stays false.
    QMouseEvent press(QEvent::MouseButtonPress, at, f.a->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(f.a, &press);
    EXPECT_FALSE(f.a->Hovering());
    EXPECT_EQ(shown(f.a), kDown);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, f.a->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(f.a, &release);
    EXPECT_EQ(shown(f.a), kDown) << "the release finds Hovering false and changes nothing";
}

TEST(ImageButton, LabelRulesAndBitmapChangesWaitForTheNextState)
{
    Form f;
    // Detaching the label first means the hover below must leave the test's own text in place.
    f.a->SetLabel(nullptr);
    f.label->setText(QStringLiteral("kept"));
    f.move(f.inA);
    EXPECT_EQ(f.label->text(), QStringLiteral("kept")) << "a button without a label writes none";
    // Changed while hovering, so the shown picture stays kUp until the leave below switches to the
    // normal state.
    f.a->SetNormalBitMap(solid(0xFF00FF00));
    EXPECT_EQ(shown(f.a), kUp) << "a new normal picture shows only when the pointer leaves";
    f.move(f.outside);
    EXPECT_EQ(shown(f.a), 0xFF00FF00);
    EXPECT_EQ(f.label->text(), QStringLiteral("kept"));

    // Button b keeps the label, so entering it writes its now empty hint over "old".
    f.b->SetHint(QString());
    f.label->setText(QStringLiteral("old"));
    f.move(f.inB);
    EXPECT_EQ(f.label->text(), QString()) << "an empty hint writes an empty caption";
}

TEST(ImageButton, ButtonsSharingOneLabel)
{
    Form f;
    f.move(f.inA);
    EXPECT_EQ(f.label->text(), QStringLiteral("Convert CD to MP3"));
    // A direct move gives a leave to a and an enter to b. The caption left showing is b's.
    f.move(f.inB); // straight from one button to the other
    EXPECT_FALSE(f.a->Hovering());
    EXPECT_EQ(f.label->text(), QStringLiteral("Play audio cd")) << "the last button entered wins";
    f.move(f.outside);
    EXPECT_EQ(f.label->text(), QString()) << "emptied by the last one left";
    EXPECT_EQ(shown(f.a), kNormal);
    EXPECT_EQ(shown(f.b), kNormal);
}

} // namespace
