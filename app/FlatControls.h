// The flat controls of the dialogs: buttons, edits, check boxes, the progress gauge and a label for long
// paths, in the light blue look of the program's forms.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

class QFrame;
class QGroupBox;
class QLabel;

namespace vellora {

// The forms' background, RGB 210, 220, 234.
inline const QColor kFormColor(210, 220, 234);

// The small dialog face (the forms' own where it is installed).
QFont DialogFont();
// A page of a dialog: a panel of the forms' colour at the given place.
QFrame* MakePanel(QWidget* parent, const char* name, const QRect& geometry);
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QPoint& pos);
// A label in the purple of the dialogs' headings.
QLabel* MakeHeading(QWidget* parent, const char* name, const QString& text, const QPoint& pos);
QPushButton* MakeFlatButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry);
QLineEdit* MakeFlatEdit(QWidget* parent, const char* name, const QRect& geometry);
QCheckBox* MakeFlatCheckBox(
    QWidget* parent, const char* name, const QString& text, const QPoint& pos, bool checked);
QProgressBar* MakeFlatGauge(QWidget* parent, const char* name, const QRect& geometry);
// A tool tip that shows outside text (paths, titles) as it is: tool tips guess rich text otherwise.
QString PlainToolTip(const QString& text);
QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QString& title, const QRect& geometry);

} // namespace vellora

// A label for a full path: keeps the whole text, shows as much as fits with the middle left out, so the
// file name at the end stays readable.
class TPathLabel : public QWidget {
    Q_OBJECT

public:
    explicit TPathLabel(QWidget* parent);
    QString text() const { return text_; }
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
