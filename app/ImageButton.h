// TImageButton: a picture that behaves as a button with three looks: its normal picture at rest, the
// up picture while the pointer is over it, the down picture while the left button is held on it. While
// the pointer is over it, its hint is shown in the form's status label, if it has one. Clicks are the
// picture control's own. A button the form puts in the Tab order answers Space and Enter as a click and
// shows its up picture while it has the keyboard focus.
#pragma once

#include "Image.h"

#include <QPixmap>
#include <QPointer>

class TImageButton : public TImage {
    Q_OBJECT

public:
    explicit TImageButton(QWidget* owner);

    const QPixmap& NormalBitMap() const { return normalBitMap_; }
    const QPixmap& UpBitMap() const { return upBitMap_; }
    const QPixmap& DownBitMap() const { return downBitMap_; }
    QLabel* StatusLabel() const { return statusLabel_; }
    bool Hovering() const { return hovering_; }

    // Copy the picture into the owned one; what is shown changes only at the next state change.
    void SetNormalBitMap(const QPixmap& bitmap);
    void SetUpBitMap(const QPixmap& bitmap);
    void SetDownBitMap(const QPixmap& bitmap);
    // The label is not owned; it should outlive the button (a label destroyed first is no longer written).
    void SetLabel(QLabel* label);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PointerEntered();
    void PointerLeft();
    void ShowBitMap(const QPixmap& bitmap);
    // A button that hid itself when clicked (Play becoming Pause) hands the focus to the one now shown
    // in its place, so the keyboard user stays on the same control.
    void HandFocusToTwin();

    QPixmap normalBitMap_;
    QPixmap upBitMap_;
    QPixmap downBitMap_;
    QPointer<QLabel> statusLabel_;
    bool hovering_ = false;
    // Whether the pointer's arrival has been reported and its departure not yet. The toolkit holds back
    // the leave of a pressed control until the release; we report it from the moves instead, once.
    bool entered_ = false;
};
