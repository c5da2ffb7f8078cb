// Arithmetic in GF(2^16) as the CUETools database's parity uses it: primitive polynomial
// x^16 + x^12 + x^3 + x + 1 (0x1100B), alpha = 2.
#pragma once

#include <cstdint>

namespace vlr::verify::gf16 {

inline constexpr uint32_t kOrder = 65535; // nonzero elements

uint16_t exp(uint32_t power); // alpha^(power mod 65535)
uint32_t log(uint16_t value); // value != 0
uint16_t mul(uint16_t a, uint16_t b);
uint16_t div(uint16_t a, uint16_t b); // b != 0
// a * alpha^power
uint16_t mulExp(uint16_t a, uint32_t power);

} // namespace vlr::verify::gf16
