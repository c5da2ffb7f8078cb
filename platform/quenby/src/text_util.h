// Text from outside (store files, server answers): made into clean UTF-8 before anyone shows it.
#pragma once

#include <string>
#include <string_view>

namespace quenby {

// Each byte as its Latin-1 character, in UTF-8.
std::string latin1ToUtf8(std::string_view text);

// UTF-8 as it is; anything else is taken for Latin-1, the older entries' encoding.
std::string toUtf8(std::string_view text);

// Drops NUL bytes and turns the other control characters into blanks.
std::string withoutControls(std::string_view text);

// Only [A-Za-z0-9._-], anything else becomes '_'; empty becomes fallback. For words that go into a
// protocol line or a query string, where a blank or a line feed would change the request.
std::string protocolWord(std::string_view text, std::string_view fallback);

} // namespace quenby
