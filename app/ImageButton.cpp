/*
 * Drives the picture button's three looks from pointer, mouse, key and focus events.
 * PointerEntered and PointerLeft are the only places entered_ and hovering_ change and the status
 * label gets or loses the hint; the enter and leave events and, while the left button is held, the
 * moves call them once per crossing. A left press shows the down picture, a release over the
 * button and the focus show the up picture, and the click signals themselves come from TImage.
 */
#include "ImageButton.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

TImageButton::TImageButton(QWidget* owner)
    : TImage(owner)
{ }

void TImageButton::SetNormalBitMap(const QPixmap& bitmap)
{
    // copy() gives the button pixels of its own, not shared with the caller's pixmap.
    normalBitMap_ = bitmap.copy();
}

void TImageButton::SetUpBitMap(const QPixmap& bitmap)
{
    upBitMap_ = bitmap.copy();
}

void TImageButton::SetDownBitMap(const QPixmap& bitmap)
{
    downBitMap_ = bitmap.copy();
}

void TImageButton::SetLabel(QLabel* label)
{
    statusLabel_ = label;
}

void TImageButton::ShowBitMap(const QPixmap& bitmap)
{
    setPixmap(bitmap);
    update();
}

void TImageButton::PointerEntered()
{
    entered_ = true;
    ShowBitMap(upBitMap_);
    hovering_ = true;
    // The label is held by a QPointer, so a label already destroyed is skipped.
    if (statusLabel_)
        statusLabel_->setText(Hint());
}

void TImageButton::PointerLeft()
{
    entered_ = false;
    ShowBitMap(normalBitMap_);
    hovering_ = false;
    if (statusLabel_)
        statusLabel_->setText(QString());
}

void TImageButton::enterEvent(QEnterEvent* event)
{
    // entered_ keeps a move made with the button held, which has already reported the arrival,
    // from being reported twice.
    if (!entered_)
        PointerEntered();
    TImage::enterEvent(event);
}

void TImageButton::leaveEvent(QEvent* event)
{
    if (entered_)
        PointerLeft();
    TImage::leaveEvent(event);
}

void TImageButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ShowBitMap(downBitMap_);
    TImage::mousePressEvent(event);
}

void TImageButton::mouseMoveEvent(QMouseEvent* event)
{
    // While the left button is held the control keeps the mouse: crossing its edge is our enter or leave.
    if (event->buttons() & Qt::LeftButton) {
        const bool inside = rect().contains(event->position().toPoint());
        if (inside && !entered_)
            PointerEntered();
        else if (!inside && entered_)
            PointerLeft();
    }
    TImage::mouseMoveEvent(event);
}

void TImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Released off the button: hovering_ is false, so the normal picture PointerLeft showed stays.
    if (event->button() == Qt::LeftButton && hovering_)
        ShowBitMap(upBitMap_);
    TImage::mouseReleaseEvent(event);
}

void TImageButton::keyPressEvent(QKeyEvent* event)
{
    // The keypad is the only modifier allowed, so keypad Enter counts as a click but Shift+Space
    // does not.
    const bool plain = !(event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier));
    const int key = event->key();
    if (!plain || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)) {
        TImage::keyPressEvent(event);
        return;
    }
    // A click handler may delete the button; the QPointer turns that into a null check before it
    // is touched again.
    const QPointer<TImageButton> self(this);
    Q_EMIT clicked();
    if (self && self->isHidden())
        self->HandFocusToTwin();
}

void TImageButton::focusInEvent(QFocusEvent* event)
{
    ShowBitMap(upBitMap_);
    TImage::focusInEvent(event);
}

void TImageButton::focusOutEvent(QFocusEvent* event)
{
    // While the pointer is still over the button it keeps the up picture.
    if (!hovering_)
        ShowBitMap(normalBitMap_);
    TImage::focusOutEvent(event);
}

void TImageButton::HandFocusToTwin()
{
    const QWidget* owner = parentWidget();
    if (!owner)
        return;
    for (auto* other : owner->findChildren<TImageButton*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->isVisible() && other->geometry() == geometry()) {
            other->setFocus(Qt::TabFocusReason);
            return;
        }
}
