// The settings file of our own format: one value per line, "name=dword:123" or "name=sz:text", so a
// number stays a number and a text stays a text between processes (plain INI files lose that).
// Backslash, line feed and carriage return are escaped in names and texts, '=' in names too.
#pragma once

#include <QSettings>

class QIODevice;

namespace vellora {

// The format registered with QSettings (done once, on first use).
QSettings::Format SettingsFileFormat();

// The read and write functions behind the format, exposed for the tests. A line that is not a value of
// the format fails the whole read (the file is then left alone by writers).
bool ReadSettingsFile(QIODevice& device, QSettings::SettingsMap& map);
bool WriteSettingsFile(QIODevice& device, const QSettings::SettingsMap& map);

} // namespace vellora
