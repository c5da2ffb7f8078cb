// TImage: the picture control the forms are built from. A label that shows a picture (or a text) and,
// like the class library's graphic controls, raises a click when the left button is pressed and released
// on it, and a double click. Its hint is its tooltip.
#pragma once

#include <QLabel>

class TImage : public QLabel {
    Q_OBJECT

public:
    explicit TImage(QWidget* owner);

    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

    // Shows the picture and, as an auto-sized picture control does, takes its size.
    void SetPicture(const QPixmap& picture);

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};
