// The GlobalOptionBlock exchange with the option store.
#pragma once

#include "vlr_dll.h"

namespace vlr {

int32_t getGlobalOption(GlobalOptionBlock& block);
// Sets the bit rate first and whatever follows; 0 when the server text holds no ':'.
int32_t setGlobalOption(const GlobalOptionBlock& block);

} // namespace vlr
