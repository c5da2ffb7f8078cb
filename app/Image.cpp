#include "Image.h"

#include <QMouseEvent>

#include <utility>

TImage::TImage(QWidget* owner)
    : QLabel(owner)
{
    setTextFormat(Qt::PlainText);
}

void TImage::SetPicture(const QPixmap& picture)
{
    setPixmap(picture);
    if (!picture.isNull())
        resize(picture.deviceIndependentSize().toSize());
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const bool wasPressed = std::exchange(pressed_, false);
    // The click belongs to a press and a release both on the control.
    if (wasPressed && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void TImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The release that follows a double click is no click of its own.
        event->accept();
        Q_EMIT doubleClicked();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    // Moves over a control are its own: they do not reach the form behind it.
    event->accept();
}
