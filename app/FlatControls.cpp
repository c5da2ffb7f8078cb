/*
 * Builds the dialogs' flat widgets. Each Make function creates a child of the given parent, sets
 * its object name from the Latin-1 name, places it and applies one of the shared style sheets,
 * then returns it to the caller while Qt's object tree leaves it owned by the parent. DialogFont
 * and PlainToolTip supply the face and a tool-tip text that shows as written, and TPathLabel
 * paints a path elided in the middle while keeping the full text for its tool tip.
 */
#include "FlatControls.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>

namespace vellora {

namespace {

// One sheet for every flat button; padding 0 lets the text use the whole fixed geometry the caller
// gives.
const QString kButtonStyle = QStringLiteral(
    "QPushButton { background: #D2DCEA; border: 1px solid #5B71A2; color: #000000; padding: 0px; }"
    "QPushButton:hover { background: #E4EAF3; }"
    "QPushButton:pressed { background: #B7C9E6; }"
    // The focused button shows it plainly: a double-weight dark border.
    "QPushButton:focus { border: 2px solid #3E4857; }"
    "QPushButton:disabled { color: #7A7A7A; border-color: #9AA8C4; }");

// The focused edit's border is one pixel wider (2px against 1px), so its left and right padding
// drop from 2px to 1px and the text does not shift when the focus arrives.
const QString kEditStyle = QStringLiteral(
    "QLineEdit { background: #FFFFFF; border: 1px solid #5B71A2; color: #000000; padding: 0px 2px; }"
    "QLineEdit:focus { border: 2px solid #3E4857; padding: 0px 1px; }"
    "QLineEdit:read-only { background: #F4F6FA; }");

// The transparent one-pixel border reserves the room the dotted focus border takes, so a box does
// not move when it gains the focus.
const QString kCheckBoxStyle = QStringLiteral(
    "QCheckBox { color: #000000; spacing: 5px; border: 1px solid transparent; }"
    "QCheckBox:focus { border: 1px dotted #3E4857; }"
    "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #5B71A2; background: #FFFFFF; }"
    "QCheckBox::indicator:hover { border: 1px solid #3E4857; }"
    "QCheckBox::indicator:checked { image: url(:/skin/menu_check.png); }");

const QString kGaugeStyle = QStringLiteral(
    "QProgressBar { background: #FFFFFF; border: 1px solid #5B71A2; color: #000000; text-align: center; }"
    "QProgressBar::chunk { background: #7588B1; }");

// The 7-pixel top margin leaves room above the frame for the title, which is placed in that margin
// 8 pixels from the left.
const QString kGroupStyle = QStringLiteral(
    "QGroupBox { border: 1px solid #9AA8C4; margin-top: 7px; }"
    "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0px 2px; color: #800080; }");

} // namespace

QFont DialogFont()
{
    QFont face;
    // The families are tried in order; the second is used where the first is not installed.
    face.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans") });
    // Set in pixels rather than points, so the face stays 11 pixels whatever the screen's point
    // size works out to.
    face.setPixelSize(11);
    return face;
}

QString PlainToolTip(const QString& text)
{
    // Escaping first and then wrapping in <qt> forces rich text, so markup in the text shows
    // literally while line breaks survive as <br>; e.g. "a<b>" then a newline then "c" becomes
    // "<qt>a&lt;b&gt;<br>c</qt>".
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

QFrame* MakePanel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setGeometry(geometry);
    // Without auto-fill the palette's Window colour would not be painted and the parent would show
    // through the panel.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, kFormColor);
    panel->setPalette(palette);
    return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QPoint& pos)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text, so outside strings are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->move(pos);
    // Only a position is given, so the label takes the size of its text.
    label->adjustSize();
    return label;
}

QLabel* MakeHeading(QWidget* parent, const char* name, const QString& text, const QPoint& pos)
{
    QLabel* label = MakeLabel(parent, name, text, pos);
    label->setStyleSheet(QStringLiteral("color: #800080;"));
    return label;
}

QPushButton* MakeFlatButton(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setStyleSheet(kButtonStyle);
    // Not auto-default, so taking the focus does not make the button the dialog's default for
    // Return.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* MakeFlatEdit(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    edit->setStyleSheet(kEditStyle);
    return edit;
}

QCheckBox* MakeFlatCheckBox(
    QWidget* parent, const char* name, const QString& text, const QPoint& pos, bool checked)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setStyleSheet(kCheckBoxStyle);
    box->setChecked(checked);
    box->move(pos);
    box->adjustSize();
    return box;
}

QProgressBar* MakeFlatGauge(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* gauge = new QProgressBar(parent);
    gauge->setObjectName(QString::fromLatin1(name));
    gauge->setGeometry(geometry);
    // The 0 to 100 range matches the percentages given to the gauge, and "%p%" shows the value as
    // one.
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setTextVisible(true);
    gauge->setFormat(QStringLiteral("%p%"));
    gauge->setStyleSheet(kGaugeStyle);
    return gauge;
}

QGroupBox* MakeGroupBox(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    group->setStyleSheet(kGroupStyle);
    return group;
}

} // namespace vellora

TPathLabel::TPathLabel(QWidget* parent)
    : QWidget(parent)
{ }

void TPathLabel::setText(const QString& text)
{
    // The same text again costs neither a repaint nor a new tool tip.
    if (text == text_)
        return;
    text_ = text;
    setToolTip(vellora::PlainToolTip(text));
    update();
}

void TPathLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Elided at every paint against the current width, so a resize shows more or less of the
    // middle; the tool tip always keeps the whole path.
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}
