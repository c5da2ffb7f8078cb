/*
 * Builds the fixed-size About dialog: a panel with the product name and version in a large bold
 * face, and two link rows for the home page and mail address that open through the shared address
 * opener when clicked. The helpers create children owned by their parent widget, so the dialog's
 * lifetime governs them all. The OK button accepts the dialog, and each non-spontaneous show
 * centres it on its owner.
 */
#include "About.h"

#include "Image.h"
#include "Product.h"
#include "WindowPlacement.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

// setFamilies is an ordered fallback list, so the first installed family is used, and the size and
// weight apply to whichever one wins.
QFont impact(int pixelSize)
{
    QFont font;
    // Impact where it is installed; a narrow bold face of the same spirit elsewhere.
    font.setFamilies({ QStringLiteral("Impact"), QStringLiteral("Nimbus Sans Narrow"),
        QStringLiteral("DejaVu Sans Condensed") });
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// The label is sized to its text by adjustSize at the end; a caller that changes the font
// afterwards has to call adjustSize again.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint pos)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->move(pos);
    label->adjustSize();
    return label;
}

// This gives the link its look only: blue, underlined, with a pointing-hand cursor. The caller
// connects the clicked signal to whatever opens the address.
TImage* makeLink(QWidget* parent, const char* name, const QString& text, QPoint pos)
{
    auto* link = new TImage(parent);
    link->setObjectName(QString::fromLatin1(name));
    link->setText(text); // plain text: the address is shown as it is, never interpreted
    link->setStyleSheet(QStringLiteral("color: #0000FF;"));
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    link->setCursor(Qt::PointingHandCursor);
    link->move(pos);
    link->adjustSize();
    return link;
}

} // namespace

// Only a title and a close button: CustomizeWindowHint drops the other title-bar buttons the
// platform would add.
TAboutBox::TAboutBox(QWidget* owner)
    : QDialog(owner,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    vellora::KeepFromMinimising(this);
    setWindowTitle(QStringLiteral("About Vellora"));
    setFixedSize(265, 190);
    // The box's small dialog face; a condensed face where the original one is missing keeps the
    // addresses inside the panel.
    QFont face;
    face.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("DejaVu Sans") });
    face.setPixelSize(11);
    // Children created after this inherit the face unless they set their own, as the two product
    // labels do.
    setFont(face);
    // Without auto-fill, the Window colour of the palette is not painted behind the dialog.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xB4, 0xC5, 0xDE));
    setPalette(palette);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // An 8-pixel margin on left, top and right: 8 + 249 + 8 = 265, the dialog's width.
    Panel1->setGeometry(8, 8, 249, 129);
    // A lowered outer and a raised inner bevel read as one etched line.
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setMidLineWidth(0);

    ProductName = makeLabel(Panel1, "ProductName", QStringLiteral("Vellora "), QPoint(8, 8));
    ProductName->setFont(impact(29));
    ProductName->setStyleSheet(QStringLiteral("color: #800080;"));
    // Sized again because makeLabel measured the text in the inherited 11-pixel face.
    ProductName->adjustSize();
    LabelVersion = makeLabel(Panel1, "LabelVersion", QStringLiteral(" v 1.0 "), QPoint(196, 18));
    LabelVersion->setFont(impact(19));
    LabelVersion->setStyleSheet(QStringLiteral("color: #800080;"));
    LabelVersion->adjustSize();

    LabelHomepage = makeLabel(Panel1, "LabelHomepage", QStringLiteral("Homepage:"), QPoint(8, 68));
    UrlHome = makeLink(Panel1, "UrlHome", vellora::HomePageUrl(), QPoint(80, 68));
    LabelEmail = makeLabel(Panel1, "LabelEmail", QStringLiteral("Email:"), QPoint(8, 84));
    UrlEmail = makeLink(Panel1, "UrlEmail", vellora::SupportMailAddress(), QPoint(80, 84));
    connect(UrlHome, &TImage::clicked, this, &TAboutBox::UrlHomeClick);
    connect(UrlEmail, &TImage::clicked, this, &TAboutBox::UrlEmailClick);

    FlatButton1 = new QPushButton(QStringLiteral("OK"), this);
    FlatButton1->setObjectName(QStringLiteral("FlatButton1"));
    // Horizontally centred: 96 + 73 / 2 = 132.5, half of 265.
    FlatButton1->setGeometry(96, 152, 73, 25);
    // Default, so Enter presses it.
    FlatButton1->setDefault(true);
    FlatButton1->setStyleSheet(
        QStringLiteral("QPushButton { background: #D2DCEA; border: 1px solid #5B71A2; color: #000000; }"
                       "QPushButton:hover { background: #E4EAF3; }"
                       "QPushButton:pressed { background: #B7C9E6; }"
                       "QPushButton:focus { border: 1px solid #3E4857; }"));
    connect(FlatButton1, &QPushButton::clicked, this, &QDialog::accept); // result OK (1)
    FlatButton1->setFocus();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main window that owns it, frame included, like every dialog.
    if (!event->spontaneous())
        vellora::CentreWindow(this, parentWidget());
}

void TAboutBox::UrlHomeClick()
{
    vellora::OpenAddress(vellora::HomePageUrl(), this);
}

void TAboutBox::UrlEmailClick()
{
    vellora::OpenAddress(QStringLiteral("mailto:") + vellora::SupportMailAddress(), this);
}
