/*
 * Builds a file name from outside text, giving the stem whatever room the extension's UTF-8 bytes
 * leave.
 */
#include "SafeFileName.h"

#include "common/safe_file_name.h"

#include <algorithm>

namespace vellora {

QString SafeFileName(const QString& stem, const QString& extension, uint32_t trackNumber)
{
    const QByteArray suffix = extension.toUtf8();
    // An extension longer than the limit leaves room 0 instead of wrapping the unsigned
    // subtraction.
    const size_t room = vlr::kMaxFileNameBytes - std::min<size_t>(suffix.size(), vlr::kMaxFileNameBytes);
    const QByteArray utf8 = stem.toUtf8();
    const std::string name = vlr::safeFileName(std::string_view(utf8.constData(), utf8.size()), room);
    if (name.empty())
        return QStringLiteral("Track %1").arg(trackNumber, 2, 10, QLatin1Char('0')) + extension;
    return QString::fromStdString(name) + extension;
}

} // namespace vellora
