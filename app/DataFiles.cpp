/*
 * Gives the path of a data file: the copy beside the program comes first, then the one in the data
 * folder reached from the program's folder, and otherwise the path beside the program.
 */
#include "DataFiles.h"

#include "AppSettings.h"
#include "Base.h"

#include <QDir>
#include <QFileInfo>

namespace vellora {

QString ProgramDataFile(const QString& name)
{
    const QString beside = ProgramFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir::cleanPath(ProgramFolder() + QLatin1Char('/')
        + QStringLiteral(VELLORA_APP_DATA_FROM_PROGRAM) + QLatin1Char('/') + name);
    return QFileInfo::exists(installed) ? installed : beside;
}

} // namespace vellora
