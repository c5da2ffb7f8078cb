// The product's own addresses, build settings of the product.
#pragma once

#include "AppSettings.h"

#include <QString>

namespace vellora {

inline QString HomePageUrl()
{
    return QStringLiteral(VELLORA_APP_HOMEPAGE_URL);
}

inline QString SupportMailAddress()
{
    return QStringLiteral(VELLORA_APP_SUPPORT_MAIL);
}

// Opens an address with the system's handler; a missing handler is not reported (the window carries on).
void OpenAddress(const QString& address);
void OpenLocalFile(const QString& path);

} // namespace vellora
