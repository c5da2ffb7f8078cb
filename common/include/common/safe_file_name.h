// The one rule that turns outside text (a disc title, a source file's name) into a single path
// component. Names are made portable, not just valid here: music is copied to players, memory cards
// and other systems' disks, so a name that only this system accepts would fail later, on the copy.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vlr {

// The longest file name the file systems we write to accept, in bytes of UTF-8.
inline constexpr size_t kMaxFileNameBytes = 255;

// title made into one file name of at most maxBytes bytes:
// - path separators of every system, NUL and other control characters (U+0000-U+001F, U+007F and the
//   C1 controls U+0080-U+009F), and the characters other file systems refuse (: * ? " < > |) become '_';
// - every byte that is not part of well-formed UTF-8 becomes '_', so the name is valid UTF-8;
// - leading and trailing dots and blanks are dropped (a leading dot hides a file; other systems drop
//   trailing ones themselves, which would make "a." and "a" one file), so "." and ".." never result;
// - a reserved device name of other systems (CON, NUL, COM1...) gets a leading '_';
// - the result is cut to maxBytes without splitting a character.
// Empty when nothing usable is left; the caller supplies its own name then (e.g. "Track 07").
// A title that is already safe comes back exactly as given.
std::string safeFileName(std::string_view title, size_t maxBytes = kMaxFileNameBytes);

} // namespace vlr
