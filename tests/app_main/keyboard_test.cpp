// The main window without a mouse: the list's keys, select all and none, and the picture buttons reached
// with Tab, named for screen readers and pressed with Space.
#include "main_window_fixture.h"

#include "ImageButton.h"

#include <QApplication>
#include <QTreeWidget>

namespace maintest {
namespace {

using Texts = std::vector<std::string>;

struct Keyboard : MainWindowTest {
    void open(int tracks)
    {
        std::vector<TrackSpec> specs;
        for (int i = 0; i < tracks; ++i)
            specs.push_back({ Kind::Audio, 1500, 0, 0 });
        openWindow("D=" + writeDisc("d", specs));
        ASSERT_EQ(w->CurrentDrive(), 'D');
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    std::string ticks() const
    {
        std::string out;
        for (const std::string& row : rows())
            out += row.substr(0, 1);
        return out;
    }
    // Keys go to whatever has the focus, as typed.
    static void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static std::string focused()
    {
        const QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName().toStdString() : "";
    }
};

TEST_F(Keyboard, ListKeysTickUntickAndPlayTheSelectedRow)
{
    open(3);
    w->ListView1->setFocus();
    w->ListView1->setCurrentItem(w->ListView1->topLevelItem(0));
    type(Qt::Key_Down);
    ASSERT_EQ(w->ListView1->selectedItems().value(0), w->ListView1->topLevelItem(1))
        << "arrows stay the list's";

    type(Qt::Key_Space);
    EXPECT_EQ(ticks(), "101");
    EXPECT_EQ(CurrentTrack, 2u) << "Space does what a click does";
    type(Qt::Key_Space);
    EXPECT_EQ(ticks(), "111");
    type(Qt::Key_Delete);
    type(Qt::Key_Delete);
    EXPECT_EQ(ticks(), "101") << "Delete only unticks";

    type(Qt::Key_Enter); // the keypad's
    EXPECT_EQ(ticks(), "111") << "playing a row ticks it";
    EXPECT_FALSE(w->IB_Pause->isHidden()) << "playing";
    EXPECT_EQ(CurrentTrack, 2u);
    type(Qt::Key_Down);
    type(Qt::Key_Return);
    EXPECT_EQ(CurrentTrack, 3u);

    // Select none and all, from the list and from a button.
    type(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ticks(), "000");
    w->IB_Stop->setFocus(Qt::TabFocusReason);
    type(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ticks(), "111");
    EXPECT_TRUE(boxTexts().empty());
}

TEST_F(Keyboard, FocusStartsOnTheTrackListAndShows)
{
    open(2);
    EXPECT_EQ(focused(), "ListView1") << "Enter must not open the user guide";
    // The list's edge changes with the focus; a picture button shows its up look.
    EXPECT_TRUE(w->ListView1->styleSheet().contains(QStringLiteral("QTreeWidget:focus")));
    const QImage withFocus = w->ListView1->grab().toImage();
    w->IB_Stop->setFocus(Qt::TabFocusReason);
    EXPECT_NE(w->ListView1->grab().toImage(), withFocus);
    EXPECT_EQ(w->IB_Stop->pixmap().toImage(), w->IB_Stop->UpBitMap().toImage());
}

TEST_F(Keyboard, TabVisitsTheNamedPictureButtonsAndSpacePressesThem)
{
    open(2);
    w->ListView1->setFocus(Qt::TabFocusReason);
    Texts visited;
    for (int i = 0; i < 13 && (visited.empty() || visited.back() != "ListView1"); ++i) {
        type(Qt::Key_Tab);
        visited.push_back(focused());
        const QWidget* widget = QApplication::focusWidget();
        if (qobject_cast<const TImageButton*>(widget)) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << visited.back();
        }
    }
    // The hidden twins (Pause while stopped, No repeat while repeating) are passed over.
    EXPECT_EQ(visited,
        (Texts { "IB_Play", "IB_Stop", "IB_Previous", "IB_Back", "IB_Forward", "IB_Next", "IB_Repeat1",
            "ImageButton1", "ImageButton6", "ImageButton5", "ImageButton4", "ImageButton3", "ListView1" }));
    EXPECT_EQ(w->IB_Play->accessibleName(), QStringLiteral("Play audio cd"));
    EXPECT_EQ(w->ImageButton3->accessibleName(), QStringLiteral("Close"));

    // Space on Play starts playback and the focus moves to Pause, shown in its place.
    w->IB_Play->setFocus(Qt::TabFocusReason);
    type(Qt::Key_Space);
    EXPECT_FALSE(w->IB_Pause->isHidden());
    EXPECT_EQ(focused(), "IB_Pause");
    type(Qt::Key_Return);
    EXPECT_FALSE(w->IB_Play->isHidden()) << "paused";
    EXPECT_EQ(focused(), "IB_Play");

    w->IB_Repeat1->setFocus(Qt::TabFocusReason);
    type(Qt::Key_Space);
    EXPECT_FALSE(w->Repeat1->isChecked());
    EXPECT_EQ(focused(), "IB_Repeat");
}

} // namespace
} // namespace maintest
