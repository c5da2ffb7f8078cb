// The converter's diagnostics: one line on stderr naming the file and the reason.
#pragma once

#include <string>

namespace morrel {

void reportFailure(const std::string& file, const std::string& reason);

} // namespace morrel
