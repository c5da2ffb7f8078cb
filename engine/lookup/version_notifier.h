// Who shows the new-version announcement: the program installs a notifier at start; without one the
// announcement goes to standard error (the engine has no window of its own).
#pragma once

#include "vlr_dll_private.h"

#include <string>

namespace vlr {

void setVersionNotifier(VersionNotifier notifier, void* context);

// Hands the announcement to the installed notifier, or writes it to standard error. Returns once the
// notifier has returned.
void announceNewVersion(const std::string& caption, const std::string& text);

} // namespace vlr
