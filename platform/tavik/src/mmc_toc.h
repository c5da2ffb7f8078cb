#pragma once

#include "disc_source.h"

#include <string>

namespace tavik {

// Checks what a READ TOC answer can hold: 1..99 tracks, consecutive numbers, addresses rising
// and the lead-out after the last start. Empty string when fine, else the reason.
std::string validateLayout(const DiscLayout& layout);

// Writes the MMC READ TOC format-0 answer (big-endian LBAs, lead-out 0xAA) into out[0..size).
// The rest of out is zeroed. False when the layout is not valid.
bool buildMmcToc(const DiscLayout& layout, uint8_t* out, size_t size);

} // namespace tavik
