// The CUETools database's parity: Reed–Solomon over GF(2^16) down the columns of the audio area.
//
// The audio area (from track 1's INDEX 01, N samples) is read as 16-bit little-endian words, word
// w = 2 * sample + channel, laid out in rows of kCtdbParityStride words (10 sectors). Rows 1..L, L = 2N /
// stride - 2, are coded (row 0 and the last stride + 2N mod stride words are not: the same edges the
// CTDB CRC leaves out); each column of them is one code word, row 1 first. The database keeps, per
// column, the syndromes S_i = sum over rows r of word(r) * alpha^(i * (L - r)), i = 0..npar-1: the code's
// roots are alpha^0..alpha^(npar-1). A rip's syndromes minus the database's locate and size up to npar/2
// damaged words per column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlr::verify {

inline constexpr uint32_t kCtdbParityStride = 11760; // words: 5880 samples of two channels
inline constexpr uint32_t kCtdbMaxNpar = 16;

// Rows coded for an audio area of that many samples; 0 when it is too short to carry parity.
uint32_t ctdbParityRows(uint64_t samples);

// A rip's syndromes, fed with its audio area in order (any piece size, whole words).
class CtdbSyndromes {
public:
    CtdbSyndromes(uint64_t samples, uint32_t npar);
    void feed(const uint8_t* pcm, size_t bytes);
    bool complete() const { return fedWords_ == 2 * samples_; }
    uint32_t npar() const { return npar_; }
    uint32_t rows() const { return rows_; }
    // [column * npar + i]
    const std::vector<uint16_t>& values() const { return syndromes_; }

private:
    void addWord(uint16_t word);

    uint64_t samples_;
    uint32_t npar_;
    uint32_t rows_;
    uint64_t fedWords_ = 0;
    std::vector<uint16_t> syndromes_;
    uint8_t partial_ = 0;
    bool havePartial_ = false;
};

// The database's syndrome file: npar * stride words, little-endian, all columns' S_0, then all S_1...
// Into [column * npar + i]; nullopt when its size is not that.
std::optional<std::vector<uint16_t>> readCtdbSyndromeFile(std::string_view bytes, uint32_t npar);

// One word to change: word index in the audio area, and what to exclusive-or into it.
struct CtdbFix {
    uint64_t word = 0;
    uint16_t flip = 0;
};

struct CtdbDamage {
    bool repairable = false;
    std::vector<CtdbFix> fixes; // in word order; empty when the rip already agrees
    std::string why; // when not repairable
};

// Where the rip differs from what the database's syndromes describe, column by column; not repairable
// when any column holds more damage than its npar/2 words can locate.
CtdbDamage locateCtdbDamage(
    const std::vector<uint16_t>& ours, const std::vector<uint16_t>& theirs, uint32_t npar, uint32_t rows);

} // namespace vlr::verify
