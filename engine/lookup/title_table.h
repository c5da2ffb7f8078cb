// Copying a lookup's titles into the caller's TitleTable.
#pragma once

#include "quenby.h"
#include "vlr_dll.h"

namespace vlr {

// Clears the whole table, then copies title i to slot i: at most 100 titles, each cut to 127 bytes
// (never inside a UTF-8 character). A null array or null title counts as empty.
void fillTitleTable(const DISCINFO& info, TitleTable& table);

} // namespace vlr
