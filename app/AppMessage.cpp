/*
 * Every message box goes through ShowBox, which packs its arguments into a BoxRequest. When a seam
 * is installed, ShowBox hands the request to it; otherwise it shows a modal CentredBox and maps
 * the pressed standard button back to a BoxResult. The seam sits in a function-local static that
 * SetBoxSeam swaps, handing back the old one so a caller can restore it.
 */
#include "AppMessage.h"

#include "WindowPlacement.h"

#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include <utility>

namespace vellora {

namespace {

// Function-local, so it is built on first use; it stays empty until SetBoxSeam stores a function.
BoxSeam& installedSeam()
{
    static BoxSeam seam;
    return seam;
}

QMessageBox::Icon toQtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Error:
        return QMessageBox::Critical;
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A message box with the dialogs' frame, centred on its owner (on the screen while the owner is not shown).
class CentredBox : public QMessageBox {
public:
    explicit CentredBox(const BoxRequest& request)
        : QMessageBox(toQtIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
            request.owner, kDialogFlags)
        , owner_(request.owner)
    {
        KeepFromMinimising(this);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // sizes the box
        if (!event->spontaneous())
            CentreWindow(this, owner_);
    }

private:
    const QWidget* owner_;
};

BoxResult showModal(const BoxRequest& request)
{
    CentredBox box(request);
    // Texts may carry file names and titles from outside: never let the box guess rich text.
    box.setTextFormat(Qt::PlainText);
    switch (request.buttons) {
    case BoxButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case BoxButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case BoxButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case BoxButtons::YesNoAll:
        box.setStandardButtons(
            QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll);
        // Escape answers No, so it reaches the No branch below rather than the fallback.
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return BoxResult::Yes;
    case QMessageBox::No:
        return BoxResult::No;
    case QMessageBox::YesToAll:
        return BoxResult::YesToAll;
    case QMessageBox::NoToAll:
        return BoxResult::NoToAll;
    case QMessageBox::Ok:
        return BoxResult::Ok;
    // For example, Cancel in an OkCancel box returns QMessageBox::Cancel, which no case names, and
    // so becomes BoxResult::Cancel.
    default:
        // Escape or the close box: the box's own way out.
        return request.buttons == BoxButtons::YesNo || request.buttons == BoxButtons::YesNoAll
            ? BoxResult::No
            : BoxResult::Cancel;
    }
}

} // namespace

BoxResult ShowBox(
    QWidget* owner, const QString& text, BoxIcon icon, BoxButtons buttons, const QString& caption)
{
    const BoxRequest request { owner, caption, text, icon, buttons };
    // A std::function tests true only when it holds a target; the seam then replaces the box
    // entirely.
    if (const BoxSeam& seam = installedSeam())
        return seam(request);
    return showModal(request);
}

void ShowErrorBox(const QString& text)
{
    // With no owner the box centres on the screen, and it gets the default caption and a single OK
    // button.
    ShowBox(nullptr, text, BoxIcon::Error);
}

BoxSeam SetBoxSeam(BoxSeam seam)
{
    return std::exchange(installedSeam(), std::move(seam));
}

} // namespace vellora
