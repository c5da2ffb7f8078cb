// Sector contents of generated images (audioSector is public in discgen.h).
#pragma once

#include "discgen.h"

#include <cstddef>

namespace discgen {

// A held pregap: quiet, non-silent, distinct from every track sector.
void pregapSector(int trackNumber, uint32_t sectorInPregap, uint8_t out[kSectorSize]);

// A tone (a different pitch per track) over a faint hashed hiss, so no two sectors are alike.
void toneSector(int trackNumber, uint32_t sectorInTrack, uint8_t out[kSectorSize]);

// A raw Mode 1 / Mode 2 sector: sync, header with its own address, hashed payload.
void dataSector(Kind kind, int trackNumber, uint32_t lba, uint8_t out[kSectorSize]);

void swapBytes(uint8_t* data, size_t size);

} // namespace discgen
