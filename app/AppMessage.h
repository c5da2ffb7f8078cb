// The one message box of the program: caption "Vellora" unless told otherwise, an icon, the buttons and
// an owner. Tests install a seam that sees every box and answers it instead of the user.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vellora {

enum class BoxIcon { None, Error, Information, Question, Warning };
// YesNoAll: Yes, Yes to All, No, No to All (a question asked for each of several files).
enum class BoxButtons { Ok, YesNo, OkCancel, YesNoAll };
// The answers keep the values of the platform's dialog results (IDOK, IDCANCEL, IDYES, IDNO); the two
// "to all" answers have none there.
enum class BoxResult { Ok = 1, Cancel = 2, Yes = 6, No = 7, YesToAll = 16, NoToAll = 17 };

struct BoxRequest {
    QWidget* owner = nullptr;
    QString caption;
    QString text;
    BoxIcon icon = BoxIcon::None;
    BoxButtons buttons = BoxButtons::Ok;
};

inline const QString kProductCaption = QStringLiteral("Vellora");

// Shows a modal box (or hands it to the installed seam) and returns the button the user chose.
// The text is shown as plain text, exactly as given.
BoxResult ShowBox(QWidget* owner, const QString& text, BoxIcon icon, BoxButtons buttons = BoxButtons::Ok,
    const QString& caption = kProductCaption);

// The standard error box for failures that stop an action (the class library's error box).
void ShowErrorBox(const QString& text);

using BoxSeam = std::function<BoxResult(const BoxRequest&)>;

// Installs a seam that answers every box instead of showing it; an empty function removes it.
// Returns the seam that was installed before.
BoxSeam SetBoxSeam(BoxSeam seam);

} // namespace vellora
