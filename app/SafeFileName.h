// File names made from outside text (disc titles, source names): the file always lands directly in the
// folder it is meant for, whatever the text holds.
#pragma once

#include <QString>

#include <cstdint>

namespace vellora {

// The longest file name the file systems we write to accept, in bytes of UTF-8.
inline constexpr int kMaxFileNameBytes = 255;

// stem + extension, made safe: path separators of both platforms, NUL and control characters (and on
// Windows <>:"|?*) become '_'; on Windows trailing dots and blanks are dropped and device names
// (CON, NUL, COM1...) get a leading '_'; a stem that is empty or only dots and blanks becomes
// "Track NN"; a name longer than 255 bytes is cut in its stem, the extension kept. A stem that is
// already safe is returned exactly as given.
QString SafeFileName(const QString& stem, const QString& extension, uint32_t trackNumber);

} // namespace vellora
