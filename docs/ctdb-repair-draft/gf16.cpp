/*
 * Builds exp and log tables for GF(2^16) once, on first use, by repeatedly doubling alpha and
 * reducing by 0x1100B. Multiply, divide and power-multiply are then lookups on summed logs; zero
 * has no log, so each returns 0 for a zero a before any lookup.
 */
#include "verify/gf16.h"

#include <vector>

namespace vlr::verify::gf16 {

namespace {

struct Tables {
    std::vector<uint16_t> exp; // two periods, so a sum of two logs needs no reduction
    std::vector<uint32_t> log;
    Tables()
        : exp(2 * kOrder)
        , log(kOrder + 1)
    {
        uint32_t x = 1;
        for (uint32_t i = 0; i < kOrder; ++i) {
            exp[i] = exp[i + kOrder] = static_cast<uint16_t>(x);
            log[x] = i;
            x <<= 1;
            if (x & 0x10000)
                x ^= 0x1100B;
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

} // namespace

uint16_t exp(uint32_t power)
{
    return tables().exp[power % kOrder];
}

uint32_t log(uint16_t value)
{
    return tables().log[value];
}

uint16_t mul(uint16_t a, uint16_t b)
{
    if (!a || !b)
        return 0;
    const Tables& t = tables();
    return t.exp[t.log[a] + t.log[b]];
}

uint16_t div(uint16_t a, uint16_t b)
{
    if (!a)
        return 0;
    const Tables& t = tables();
    // Adding kOrder keeps the index non-negative. Logs lie in 0..65534, so the sum lies in
    // 1..131069, inside the two-period exp table.
    return t.exp[t.log[a] + kOrder - t.log[b]];
}

uint16_t mulExp(uint16_t a, uint32_t power)
{
    if (!a)
        return 0;
    const Tables& t = tables();
    return t.exp[t.log[a] + power % kOrder];
}

} // namespace vlr::verify::gf16
