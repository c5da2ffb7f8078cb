/*
 * Settings store and folder helpers. Every read or write calls openKey. On Windows this opens the
 * registry path in native format; elsewhere it first creates the settings file when missing and
 * checks that it parses before QSettings is built on it. A missing key or value reads as not
 * found, and a stored value of the wrong type throws ERegistryException. Writes sync at once and
 * throw when the key cannot be opened or the save fails. The folder browser can be answered by a
 * test seam kept in a function-local static.
 */
#include "Base.h"

#include "SettingsFormat.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

QString invalidDataType(const char* name)
{
    return QStringLiteral("Invalid data type for '%1'").arg(QString::fromUtf8(name));
}

QString failedToSetData(const char* name)
{
    return QStringLiteral("Failed to set data for '%1'").arg(QString::fromUtf8(name));
}

// Only integer variants count; a stored double or text makes ReadNumber throw.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

#ifndef Q_OS_WIN
// A read creates the empty key, as opening a registry key with create-if-missing does.
bool ensureKeyExists(const QString& file)
{
    if (QFileInfo::exists(file))
        return true;
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    QFile f(file);
    // NewOnly fails when the file exists, so losing a race to another writer falls through to the
    // existence check below.
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        f.close();
        return f.error() == QFileDevice::NoError;
    }
    return QFileInfo::exists(file); // made by another process in the meantime
}

// QSettings keeps a parsed copy of a file between instances and reports a broken file only to the
// instance that first read it: check the file on every open, so a broken one is never overwritten.
bool keyIsReadable(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QSettings::SettingsMap ignored;
    // Only whether the whole file parses matters; the parsed values are thrown away.
    return vellora::ReadSettingsFile(f, ignored);
}
#endif

// Opens the key, creating it when missing; null when that fails or its contents cannot be read.
std::unique_ptr<QSettings> openKey()
{
#ifdef Q_OS_WIN
    auto key = std::make_unique<QSettings>(SettingsLocation(), QSettings::NativeFormat);
#else
    const QString file = SettingsLocation();
    // An empty location means no writable config folder was found, so there is no key to open.
    if (file.isEmpty() || !ensureKeyExists(file))
        return nullptr;
    if (!keyIsReadable(file)) {
        std::fprintf(stderr, "Vellora: the settings in %s cannot be read\n", qPrintable(file));
        return nullptr;
    }
    auto key = std::make_unique<QSettings>(file, vellora::SettingsFileFormat());
#endif
    // This check runs on both platforms; a key that reports an error is treated like one that
    // cannot be opened.
    if (key->status() != QSettings::NoError) {
        std::fprintf(stderr, "Vellora: the settings in %s cannot be read\n", qPrintable(SettingsLocation()));
        return nullptr;
    }
    return key;
}

std::optional<QVariant> readValue(const char* name)
{
    const auto key = openKey();
    if (!key)
        return std::nullopt;
    QVariant value = key->value(QString::fromUtf8(name));
    // An absent name gives an invalid variant, which is reported as not found.
    if (!value.isValid())
        return std::nullopt;
    return value;
}

void writeValue(const char* name, const QVariant& value)
{
    const auto key = openKey();
    if (!key)
        throw ERegistryException(failedToSetData(name).toStdString());
    key->setValue(QString::fromUtf8(name), value);
    // Syncing now makes status() reflect this write, so a failed save throws here rather than
    // later, when the object is destroyed.
    key->sync();
    if (key->status() != QSettings::NoError)
        throw ERegistryException(failedToSetData(name).toStdString());
}

PickFolderSeam& pickFolderSeam()
{
    static PickFolderSeam seam;
    return seam;
}

} // namespace

QString SettingsLocation()
{
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Vellora");
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        return {};
    return config + QStringLiteral("/Vellora/Vellora.settings");
#endif
}

bool ReadText(QString& out, const char* name)
{
    const auto value = readValue(name);
    if (!value)
        return false;
    if (value->typeId() != QMetaType::QString)
        throw ERegistryException(invalidDataType(name).toStdString());
    out = value->toString();
    return true;
}

bool ReadTextInto(char* buffer, std::size_t size, const char* name)
{
    QString text;
    if (!ReadText(text, name))
        return false;
    const QByteArray bytes = text.toLocal8Bit();
    // The size counts the terminator. With size 8, a 7-byte text is copied with its terminating
    // zero, 8 bytes in all, and an 8-byte text is refused.
    if (static_cast<std::size_t>(bytes.size()) >= size) {
        std::fprintf(
            stderr, "Vellora: the stored '%s' is longer than %zu bytes and is not used\n", name, size - 1);
        return false;
    }
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    return true;
}

bool ReadNumber(int32_t& out, const char* name)
{
    const auto value = readValue(name);
    if (!value)
        return false;
    if (!isNumber(*value))
        throw ERegistryException(invalidDataType(name).toStdString());
    out = static_cast<int32_t>(value->toLongLong());
    return true;
}

void WriteText(const QString& text, const char* name)
{
    writeValue(name, QVariant(text));
}

void WriteNumber(int32_t value, const char* name)
{
    // Stored as int, so it reads back as an integer variant that isNumber accepts.
    writeValue(name, QVariant(static_cast<int>(value)));
}

QString FolderOfProgramFile(const QString& fileName)
{
#ifdef Q_OS_WIN
    const qsizetype cut
        = std::max(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
#else
    const qsizetype cut = fileName.lastIndexOf(QLatin1Char('/'));
#endif
    // On Windows C:\prog\app.exe gives C:\prog; /usr/bin/app gives /usr/bin; app comes back whole
    // because the index is -1.
    return cut < 0 ? fileName : fileName.left(cut);
}

QString ProgramFolder()
{
    // Computed once, on the first call, and returned as is afterwards.
    static const QString folder = [] {
        // Before an application object exists there is no application path, so the /proc/self/exe
        // link is resolved instead.
        QString file = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        if (file.isEmpty())
            file = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        return FolderOfProgramFile(QDir::toNativeSeparators(file));
    }();
    return folder;
}

QString ExpandHomeFolder(const QString& text)
{
#ifdef Q_OS_WIN
    return text;
#else
    if (text == QLatin1String("~"))
        return QDir::homePath();
    // ~/Music becomes the home folder followed by /Music, while ~user is left as it is.
    if (text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return text;
#endif
}

QString PickerStartFolder(const QString& text)
{
    // Surrounding spaces are trimmed first so they do not stop an existing folder from being
    // found.
    const QString named = ExpandHomeFolder(text.trimmed());
    if (FolderExists(named))
        return named;
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (FolderExists(music))
        return music;
    return QDir::homePath();
}

bool PickFolder(const QString& title, QString& path, QWidget* owner, const QString& start)
{
    std::optional<QString> chosen;
    if (const PickFolderSeam& seam = pickFolderSeam()) {
        // The seam's answer is used as given, without converting its separators.
        chosen = seam(title);
    } else {
        // The whole file system can be browsed; the browser opens where the user is likely to look. It is
        // modal, so the other windows are disabled while it is open.
        const QString dir = QFileDialog::getExistingDirectory(owner ? owner : QApplication::activeWindow(),
            title, start.isEmpty() ? PickerStartFolder(QString()) : start, QFileDialog::ShowDirsOnly);
        // An empty result is how the dialog reports Cancel.
        if (!dir.isEmpty())
            chosen = QDir::toNativeSeparators(dir);
    }
    if (!chosen) {
        path.clear();
        return false;
    }
    path = *chosen;
    return true;
}

PickFolderSeam SetPickFolderSeam(PickFolderSeam seam)
{
    return std::exchange(pickFolderSeam(), std::move(seam));
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
