// The product's own addresses, build settings of the product.
#pragma once

#include "AppSettings.h"

#include <QString>

class QWidget;

namespace vellora {

inline QString HomePageUrl()
{
    return QStringLiteral(VELLORA_APP_HOMEPAGE_URL);
}

inline QString SupportMailAddress()
{
    return QStringLiteral(VELLORA_APP_SUPPORT_MAIL);
}

// Opens an address or a local file with the desktop's handler. When the desktop has none, or its handler
// fails, a message box owned by owner names the address or path, for the user to open it by hand.
void OpenAddress(const QString& address, QWidget* owner);
void OpenLocalFile(const QString& path, QWidget* owner);

// On Linux desktops, routes web, mail and file addresses through xdg-open (or the given program, which
// takes the address as its one argument), whose failure is then seen. Called at start; without xdg-open
// the toolkit's own search stays.
void InstallDesktopOpener(const QString& opener = {});

} // namespace vellora
