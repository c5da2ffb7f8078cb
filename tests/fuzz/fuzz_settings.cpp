// The GUI's settings file (its own line format), as QSettings hands it to the reader.
#include "SettingsFormat.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    QSettings::SettingsMap map;
    if (vellora::ReadSettingsFile(file, map)) {
        // What was read is written back: every value the reader accepts, the writer takes.
        QByteArray again;
        QBuffer out(&again);
        out.open(QIODevice::WriteOnly);
        vellora::WriteSettingsFile(out, map);
    }
    return 0;
}
