// Keyboard use of the main window: the track list's keys, select all and none, and the picture buttons
// in the Tab order with names a screen reader can say.
#include "ImageButton.h"
#include "MainWnd.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QTreeWidget>

namespace {

// Plain keys on the list: Space flips the selected row's tick as a click does, Enter plays the row,
// Delete unticks it. Everything else (arrows, Home, End) stays the list's own.
class ListKeys : public QObject {
public:
    explicit ListKeys(TfmMainWnd* window)
        : QObject(window)
        , window_(window)
    { }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
            return false;
        switch (key->key()) {
        case Qt::Key_Space:
            window_->ListView1Click();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            window_->Playthismusic1Click();
            return true;
        case Qt::Key_Delete:
            window_->UntickSelectedRow();
            return true;
        default:
            return false;
        }
    }

private:
    TfmMainWnd* window_;
};

} // namespace

void TfmMainWnd::InstallKeyboard()
{
    ListView1->installEventFilter(new ListKeys(this));
    ListView1->setAccessibleName(QStringLiteral("Tracks"));
    // Shortcuts of the window rather than of the menu items, so the pop-up menu's captions stay as they are.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this), &QShortcut::activated, this,
        &TfmMainWnd::SelectAll1Click);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), this), &QShortcut::activated, this,
        &TfmMainWnd::SelectNone1Click);

    // The title strip's buttons have no hint to read out.
    ImageButton5->setAccessibleName(QStringLiteral("Help"));
    ImageButton4->setAccessibleName(QStringLiteral("Minimise"));
    ImageButton3->setAccessibleName(QStringLiteral("Close"));
    // After the list: the player strip left to right, the large buttons, then the title strip.
    TImageButton* const order[] = { IB_Play, IB_Pause, IB_Stop, IB_Previous, IB_Back, IB_Forward, IB_Next,
        IB_Repeat, IB_Repeat1, ImageButton1, ImageButton6, ImageButton5, ImageButton4, ImageButton3 };
    QWidget* previous = ListView1;
    for (TImageButton* button : order) {
        button->setFocusPolicy(Qt::TabFocus);
        if (button->accessibleName().isEmpty())
            button->setAccessibleName(button->Hint());
        setTabOrder(previous, button);
        previous = button;
    }
}

void TfmMainWnd::UntickSelectedRow()
{
    const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
    if (!selected.isEmpty())
        SetImageIndex(selected.first(), 0);
}
