// Files the program reads beside its code (the user guide): in the build tree they sit beside the program,
// in an installation in the data folder found from the program's own place, so any prefix works.
#pragma once

#include <QString>

namespace vellora {

// The first of <program folder>/name and <program folder>/<relative data folder>/name that exists; the
// first when neither does.
QString ProgramDataFile(const QString& name);

} // namespace vellora
