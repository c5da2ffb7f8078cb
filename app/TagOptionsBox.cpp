/*
 * Builds the tag and file-name section of a dialog and moves a TagSettings value into its controls
 * and back. The constructor creates a group box at the given top, holding an e-mail edit, a
 * name-template edit, an ID3 version combo and a cover check box, all parented to that box. Show
 * fills the controls, and Take checks the address and the template before it writes any field, so
 * a refused entry leaves the caller's settings unchanged.
 */
#include "TagOptionsBox.h"

#include "FlatControls.h"
#include "common/name_template.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>

namespace {

// An address as a CDDB greeting carries it: one '@', a dotted host, nothing a protocol line would mind.
bool plainEmail(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[A-Za-z0-9._%+\\-]+@[A-Za-z0-9\\-]+(\\.[A-Za-z0-9\\-]+)+$"));
    // The length test runs first and spares the pattern any overlong text.
    return text.size() <= 254 && form.match(text).hasMatch();
}

} // namespace

TTagOptionsBox::TTagOptionsBox(QWidget* dialog, int top)
{
    GroupBoxTags = vellora::MakeGroupBox(
        dialog, "GroupBoxTags", QStringLiteral("Tags and file names"), QRect(8, top, 314, kHeight));
    QGroupBox* const box = GroupBoxTags;

    vellora::MakeLabel(box, "LabelEmail", QStringLiteral("E-mail for CDDB"), QPoint(10, 24));
    EditEmail = vellora::MakeFlatEdit(box, "EditEmail", QRect(112, 20, 192, 21));
    EditEmail->setMaxLength(254);
    EditEmail->setPlaceholderText(QStringLiteral("you@example.org"));
    EditEmail->setToolTip(
        QStringLiteral("Sent to CDDB servers with each lookup. Without it, CDDB servers are not asked."));

    vellora::MakeLabel(box, "LabelNameTemplate", QStringLiteral("File names"), QPoint(10, 50));
    EditNameTemplate = vellora::MakeFlatEdit(box, "EditNameTemplate", QRect(112, 46, 192, 21));
    EditNameTemplate->setMaxLength(200);
    EditNameTemplate->setPlaceholderText(QStringLiteral("e.g. %A/%D/%N %T"));
    EditNameTemplate->setToolTip(QStringLiteral("%A artist, %D album, %N track number, %T title, %Y year; "
                                                "/ makes a folder. Empty: files are named after the title."));

    vellora::MakeLabel(box, "LabelId3", QStringLiteral("MP3 tags"), QPoint(10, 76));
    ComboId3Version = new QComboBox(box);
    ComboId3Version->setObjectName(QStringLiteral("ComboId3Version"));
    ComboId3Version->addItem(QStringLiteral("ID3v2.3"), 3);
    ComboId3Version->addItem(QStringLiteral("ID3v2.4"), 4);
    ComboId3Version->setGeometry(112, 72, 80, 21);
    CheckCoverArt = vellora::MakeFlatCheckBox(
        box, "CheckCoverArt", QStringLiteral("Cover in files"), QPoint(204, 74), true);
}

void TTagOptionsBox::Show(const TagSettings& s)
{
    EditEmail->setText(s.email);
    EditNameTemplate->setText(s.nameTemplate);
    // Any version other than 4 shows as ID3v2.3, at index 0 in the combo's item order.
    ComboId3Version->setCurrentIndex(s.id3Version == 4 ? 1 : 0);
    CheckCoverArt->setChecked(s.coverArt);
}

bool TTagOptionsBox::Take(TagSettings& s, QString& problem) const
{
    const QString email = EditEmail->text().trimmed();
    // An empty address is accepted; it means no CDDB lookups.
    if (!email.isEmpty() && !plainEmail(email)) {
        problem = QStringLiteral("The e-mail address is not a plain address such as you@example.org.");
        return false;
    }
    const QString pattern = EditNameTemplate->text().trimmed();
    std::string error;
    // The template is checked only when one is given; the checker's reason becomes the message,
    // "File names: " plus its text and a full stop.
    if (!pattern.isEmpty() && !vlr::checkNameTemplate(pattern.toStdString(), error)) {
        problem = QStringLiteral("File names: ") + QString::fromStdString(error) + QLatin1Char('.');
        return false;
    }
    s.email = email;
    s.nameTemplate = pattern;
    // Item data of 4 stores 4; anything else, including the invalid data of no selection, stores
    // 3.
    s.id3Version = ComboId3Version->currentData().toInt() == 4 ? 4 : 3;
    s.coverArt = CheckCoverArt->isChecked();
    return true;
}
