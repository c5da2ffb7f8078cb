/*
 * Defines a QSettings file format of text lines "name=dword:number" or "name=sz:text". Reading
 * splits the file on newlines, skips blank and '#' lines, and parses each remaining line into the
 * map; one bad line fails the whole read. Writing escapes names and texts and fails on any value
 * that is neither int nor string. SettingsFileFormat registers the pair once and hands back that
 * format.
 */
#include "SettingsFormat.h"

#include <QByteArray>
#include <QIODevice>

#include <cstdio>
#include <limits>

namespace vellora {

namespace {

constexpr char kNumberTag[] = "dword:";
constexpr char kTextTag[] = "sz:";

// Backslash, newline and CR are escaped everywhere, '=' only in names, because the first unescaped
// '=' ends the name while a value runs to the line end: the name "a=b" is written "a\=b".
QByteArray escape(const QByteArray& raw, bool isName)
{
    QByteArray out;
    out.reserve(raw.size());
    for (char c : raw) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '=':
            out += isName ? "\\=" : "=";
            break;
        default:
            out += c;
        }
    }
    return out;
}

constexpr int kToEnd = -1;

// Reads an escaped run up to an unescaped stop character (or to the end with kToEnd); false on a
// broken escape or a missing stop character.
bool unescape(const QByteArray& line, qsizetype& pos, int stop, QByteArray& out)
{
    while (pos < line.size()) {
        const char c = line[pos];
        // pos stays on the stop character; the caller steps past it.
        if (stop != kToEnd && c == stop)
            return true;
        ++pos;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end of the line is a broken escape.
        if (pos >= line.size())
            return false;
        const char e = line[pos++];
        switch (e) {
        case '\\':
        case '=':
            out += e;
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    // Running out of line before the stop character fails; only kToEnd may end there.
    return stop == kToEnd;
}

bool parseNumber(const QByteArray& text, int32_t& value)
{
    bool ok = false;
    // Parsed wide and then range-checked, so "4294967296" is refused rather than wrapped.
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(n);
    return true;
}

bool parseLine(const QByteArray& line, QSettings::SettingsMap& map)
{
    qsizetype pos = 0;
    QByteArray name;
    // pos below the size proves that an '=' stopped the name.
    if (!unescape(line, pos, '=', name) || name.isEmpty() || pos >= line.size())
        return false;
    ++pos; // the '='
    const QByteArray rest = line.mid(pos);
    if (rest.startsWith(kNumberTag)) {
        int32_t value = 0;
        // sizeof minus one drops the tag's terminating NUL, skipping the six characters of
        // "dword:".
        if (!parseNumber(rest.mid(sizeof kNumberTag - 1), value))
            return false;
        map.insert(QString::fromUtf8(name), QVariant(static_cast<int>(value)));
        return true;
    }
    if (rest.startsWith(kTextTag)) {
        qsizetype textPos = sizeof kTextTag - 1;
        QByteArray text;
        if (!unescape(rest, textPos, kToEnd, text))
            return false;
        map.insert(QString::fromUtf8(name), QVariant(QString::fromUtf8(text)));
        return true;
    }
    return false;
}

} // namespace

bool ReadSettingsFile(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray all = device.readAll();
    int lineNo = 0;
    for (const QByteArray& raw : all.split('\n')) {
        ++lineNo;
        // One trailing '\r' is dropped so that CRLF files parse.
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (!parseLine(line, map)) {
            std::fprintf(
                stderr, "Vellora: settings line %d is not a value; the settings are left alone\n", lineNo);
            return false;
        }
    }
    return true;
}

bool WriteSettingsFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    QByteArray out = "# Vellora settings: name=dword:number or name=sz:text\n";
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant& value = it.value();
        out += escape(it.key().toUtf8(), true);
        // The two value types written are exactly those parseLine reads back.
        if (value.typeId() == QMetaType::Int)
            out += '=' + QByteArray(kNumberTag) + QByteArray::number(value.toInt());
        else if (value.typeId() == QMetaType::QString)
            out += '=' + QByteArray(kTextTag) + escape(value.toString().toUtf8(), false);
        else
            return false; // the store only ever writes the two types
        out += '\n';
    }
    // Succeeds only when every byte reached the device.
    return device.write(out) == out.size();
}

QSettings::Format SettingsFileFormat()
{
    // A function-local static, so registerFormat runs only on the first call and later calls
    // return the same format.
    static const QSettings::Format format
        = QSettings::registerFormat(QStringLiteral("settings"), ReadSettingsFile, WriteSettingsFile);
    return format;
}

} // namespace vellora
