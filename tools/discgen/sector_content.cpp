// What each generated sector holds: hashed audio, quiet pregap audio, raw data sectors.
#include "sector_content.h"

#include <cstring>

namespace discgen {

namespace {

uint32_t mix(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Fills a sector with hashed stereo samples; shift sets the loudness (1 = half scale).
void hashedAudio(uint32_t seed, int shift, uint8_t* out)
{
    for (uint32_t i = 0; i < kSectorSize / 2; ++i) {
        const auto sample = static_cast<int16_t>(static_cast<int32_t>(mix(seed + i * 0x9E3779B9U)) >> 16);
        auto value = static_cast<uint16_t>(static_cast<int16_t>(sample >> shift));
        if (value == 0)
            value = 1; // never a silent sample, so a sector of zeros is always wrong
        out[2 * i] = value & 0xFF;
        out[2 * i + 1] = value >> 8;
    }
}

uint8_t bcd(uint32_t v)
{
    return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

} // namespace

void audioSector(int trackNumber, uint32_t sectorInTrack, uint8_t out[kSectorSize])
{
    hashedAudio(mix(static_cast<uint32_t>(trackNumber) * 0x85EBCA77U ^ mix(sectorInTrack)), 1, out);
}

void toneSector(int trackNumber, uint32_t sectorInTrack, uint8_t out[kSectorSize])
{
    // Integer phase steps keep it exact everywhere: a triangle wave of period 2 * half samples.
    const uint32_t half = 40 + 7 * static_cast<uint32_t>(trackNumber);
    for (uint32_t i = 0; i < kSectorSize / 4; ++i) {
        const uint64_t n = uint64_t { sectorInTrack } * (kSectorSize / 4) + i;
        const auto phase = static_cast<int32_t>(n % (2 * half));
        const int32_t triangle
            = (phase < static_cast<int32_t>(half) ? phase : 2 * static_cast<int32_t>(half) - phase) * 2
                * 12000 / static_cast<int32_t>(half)
            - 12000;
        const uint32_t h
            = mix(static_cast<uint32_t>(trackNumber) * 0x27D4EB2FU ^ mix(static_cast<uint32_t>(n)));
        for (int c = 0; c < 2; ++c) {
            const int32_t hiss = static_cast<int32_t>((h >> (16 * c)) & 0x3F) - 32;
            const auto v = static_cast<uint16_t>(static_cast<int16_t>((c ? -triangle : triangle) + hiss));
            out[4 * i + 2 * c] = v & 0xFF;
            out[4 * i + 2 * c + 1] = v >> 8;
        }
    }
}

void pregapSector(int trackNumber, uint32_t sectorInPregap, uint8_t out[kSectorSize])
{
    hashedAudio(
        mix(static_cast<uint32_t>(trackNumber) * 0xC2B2AE3DU ^ mix(sectorInPregap ^ 0x5bd1e995U)), 6, out);
}

void dataSector(Kind kind, int trackNumber, uint32_t lba, uint8_t out[kSectorSize])
{
    std::memset(out, 0, 12);
    std::memset(out + 1, 0xFF, 10); // sync pattern 00 FF x10 00
    const uint32_t address = lba + 150;
    out[12] = bcd(address / (75 * 60));
    out[13] = bcd(address / 75 % 60);
    out[14] = bcd(address % 75);
    out[15] = kind == Kind::Mode2 ? 2 : 1;
    uint32_t seed = mix(static_cast<uint32_t>(trackNumber) << 24 ^ lba);
    for (uint32_t i = 16; i < kSectorSize; i += 4) {
        seed = mix(seed + 0x9E3779B9U);
        std::memcpy(out + i, &seed, 4);
    }
}

void swapBytes(uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t t = data[i];
        data[i] = data[i + 1];
        data[i + 1] = t;
    }
}

} // namespace discgen
