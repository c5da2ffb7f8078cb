#include "SafeFileName.h"

#include <QStringList>

namespace vellora {

namespace {

constexpr QChar kReplacement = QLatin1Char('_');

bool mayNotBeInName(QChar c)
{
    // Both separators on every platform: a name made here may be copied to the other one.
    if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
        return true;
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return true;
#ifdef Q_OS_WIN
    if (QStringLiteral("<>:\"|?*").contains(c))
        return true;
#endif
    return false;
}

bool onlyDotsAndBlanks(const QString& text)
{
    for (const QChar c : text)
        if (c != QLatin1Char('.') && c != QLatin1Char(' '))
            return false;
    return true;
}

#ifdef Q_OS_WIN
bool isDeviceName(const QString& stem)
{
    const QString base = stem.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed { QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
        QStringLiteral("NUL") };
    if (fixed.contains(base))
        return true;
    return base.size() == 4
        && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
        && base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9');
}
#endif

// The longest leading part of text that takes at most maxBytes bytes in UTF-8, cut between characters.
QString cutToUtf8Bytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair
            = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const int size = static_cast<int>(text.mid(end, units).toUtf8().size());
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

} // namespace

QString SafeFileName(const QString& stem, const QString& extension, uint32_t trackNumber)
{
    QString name = stem;
    for (QChar& c : name)
        if (mayNotBeInName(c))
            c = kReplacement;
#ifdef Q_OS_WIN
    // The file system drops them itself, so "a." and "a" would be one file.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    if (isDeviceName(name))
        name.prepend(kReplacement);
#endif
    if (onlyDotsAndBlanks(name))
        name = QStringLiteral("Track %1").arg(trackNumber, 2, 10, QLatin1Char('0'));
    const int room = kMaxFileNameBytes - static_cast<int>(extension.toUtf8().size());
    if (name.toUtf8().size() > room)
        name = cutToUtf8Bytes(name, room);
    return name + extension;
}

} // namespace vellora
