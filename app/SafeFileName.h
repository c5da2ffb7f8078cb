// File names made from outside text (disc titles, source names): the file always lands directly in the
// folder it is meant for, whatever the text holds.
#pragma once

#include <QString>

#include <cstdint>

namespace vellora {

// stem + extension, the stem made safe by the one rule every front end shares (common/safe_file_name.h:
// separators, control characters and characters other systems refuse become '_', leading and trailing
// dots and blanks go, device names get a leading '_', the whole name is cut to 255 bytes in its stem).
// A stem with nothing usable left becomes "Track NN". A stem that is already safe is returned exactly.
QString SafeFileName(const QString& stem, const QString& extension, uint32_t trackNumber);

} // namespace vellora
