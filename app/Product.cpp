#include "Product.h"

#include <QDesktopServices>
#include <QUrl>

namespace vellora {

void OpenAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void OpenLocalFile(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace vellora
