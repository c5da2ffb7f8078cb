// Filling a DISCINFO: the title texts live in storage of the calling thread, valid until that
// thread's next lookup (or its end).
#pragma once

#include "disc_identity.h"
#include "local_store.h"
#include "quenby.h"

namespace quenby {

// The disc's id and track count alone (no titles): what a lookup knows before it finds anything.
void fillDiscIdentity(DISCINFO& info, const DiscIdentity& disc);

void fillDiscInfo(DISCINFO& info, const DiscIdentity& disc, const FoundEntry& found);

} // namespace quenby
