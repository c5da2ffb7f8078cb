/*
 * Computes and compares the database's column parity. CtdbSyndromes builds a rip's syndromes for
 * each column word by word as PCM bytes arrive, and readCtdbSyndromeFile reorders the database's
 * file into the same [column * npar + i] layout. locateCtdbDamage XORs the two sets column by
 * column and passes each nonzero difference to columnErrors. That function uses Berlekamp–Massey,
 * a root search over the coded rows and Forney's formula to find the rows and the error values. If
 * any column cannot be explained exactly, the result is not repairable and it carries no fixes.
 */
#include "verify/ctdb_parity.h"

#include "verify/gf16.h"

#include <algorithm>

namespace vlr::verify {

namespace {

// Berlekamp–Massey: the shortest error locator Lambda (Lambda[0] = 1) that generates s[0..n-1].
std::vector<uint16_t> errorLocator(const uint16_t* s, uint32_t n)
{
    // c is the locator being built, b is c as it stood before the last length change, last is the
    // discrepancy at that change, and shift counts the steps since then.
    std::vector<uint16_t> c { 1 }, b { 1 };
    uint32_t length = 0, shift = 1;
    uint16_t last = 1;
    for (uint32_t k = 0; k < n; ++k) {
        uint16_t d = s[k];
        // The discrepancy d is how far c's recurrence misses s[k]; i stays within both the current
        // length and the coefficients c actually holds.
        for (uint32_t i = 1; i <= length && i < c.size(); ++i)
            d ^= gf16::mul(c[i], s[k - i]);
        if (!d) {
            ++shift;
            continue;
        }
        const std::vector<uint16_t> before = c;
        const uint16_t scale = gf16::div(d, last);
        if (c.size() < b.size() + shift)
            c.resize(b.size() + shift, 0);
        for (size_t i = 0; i < b.size(); ++i)
            c[i + shift] ^= gf16::mul(scale, b[i]);
        // The length grows only when 2 * length <= k; b then keeps the locator from before this
        // step's correction.
        if (2 * length <= k) {
            length = k + 1 - length;
            b = before;
            last = d;
            shift = 1;
        } else {
            ++shift;
        }
    }
    // Trimming to length + 1 coefficients makes lambda.size() - 1 the number of errors claimed.
    c.resize(length + 1, 0);
    return c;
}

uint16_t evaluate(const std::vector<uint16_t>& poly, uint32_t xLog)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < poly.size(); ++i)
        sum ^= gf16::mulExp(poly[i], static_cast<uint32_t>((uint64_t { xLog } * i) % gf16::kOrder));
    return sum;
}

struct ColumnError {
    uint32_t power; // the locator: alpha^power, power = L - row
    uint16_t value;
};

// The errors of one column from its syndrome differences; false when they cannot be located.
bool columnErrors(const uint16_t* s, uint32_t npar, uint32_t rows, std::vector<ColumnError>& errors)
{
    errors.clear();
    const std::vector<uint16_t> lambda = errorLocator(s, npar);
    const uint32_t count = static_cast<uint32_t>(lambda.size() - 1);
    // This rejects a difference that no locator explains, more errors than npar / 2 (8 when npar
    // is 16), and a zero top coefficient, which means the degree is lower than the error count.
    if (count == 0 || count > npar / 2 || lambda.back() == 0)
        return false;
    // Omega = S * Lambda mod x^npar; Lambda' keeps the odd terms (characteristic 2).
    std::vector<uint16_t> omega(npar, 0);
    for (uint32_t i = 0; i < npar; ++i)
        for (uint32_t j = 0; j <= i && j < lambda.size(); ++j)
            omega[i] ^= gf16::mul(lambda[j], s[i - j]);
    std::vector<uint16_t> derivative(lambda.size() > 1 ? lambda.size() - 1 : 1, 0);
    // In characteristic 2 the coefficient i * lambda[i] vanishes for even i, so only the odd terms
    // move down one place.
    for (size_t i = 1; i < lambda.size(); i += 2)
        derivative[i - 1] = lambda[i];
    // Only powers 0..rows-1 are tried: since power = L - row, rows 1..L map to exactly these
    // powers. A root at alpha^-power places an error there.
    for (uint32_t power = 0; power < rows && errors.size() <= count; ++power) {
        const uint32_t inverse = (gf16::kOrder - power) % gf16::kOrder;
        if (evaluate(lambda, inverse))
            continue;
        const uint16_t below = evaluate(derivative, inverse);
        if (!below)
            return false;
        // Forney, first root alpha^0: e = X * Omega(1/X) / Lambda'(1/X).
        const uint16_t value = gf16::mulExp(gf16::div(evaluate(omega, inverse), below), power);
        // A zero value is no error at all, so the locator is rejected.
        if (!value)
            return false;
        errors.push_back({ power, value });
    }
    // Fewer roots inside the coded rows than the locator's degree means the pattern cannot be
    // placed.
    if (errors.size() != count)
        return false;
    // The errors found must give back every syndrome: nothing is changed on a guess.
    for (uint32_t i = 0; i < npar; ++i) {
        uint16_t sum = 0;
        for (const ColumnError& e : errors)
            sum ^= gf16::mulExp(e.value, static_cast<uint32_t>((uint64_t { e.power } * i) % gf16::kOrder));
        if (sum != s[i])
            return false;
    }
    return true;
}

} // namespace

uint32_t ctdbParityRows(uint64_t samples)
{
    // Example: 823200 samples give 1646400 words, which is 140 rows of 11760, so L = 138. Fewer
    // than 3 rows leaves nothing coded, and L plus kCtdbMaxNpar is kept within gf16::kOrder.
    const uint64_t rows = 2 * samples / kCtdbParityStride;
    if (rows < 3 || rows - 2 + kCtdbMaxNpar > gf16::kOrder)
        return 0;
    return static_cast<uint32_t>(rows - 2);
}

// The syndromes start at zero; when rows_ is 0, addWord accumulates nothing.
CtdbSyndromes::CtdbSyndromes(uint64_t samples, uint32_t npar)
    : samples_(samples)
    , npar_(npar)
    , rows_(ctdbParityRows(samples))
    , syndromes_(size_t { kCtdbParityStride } * npar, 0)
{ }

void CtdbSyndromes::addWord(uint16_t word)
{
    const uint64_t row = fedWords_ / kCtdbParityStride;
    // Row 0 and every word past row L are skipped; the word's column is its index mod the stride.
    if (row >= 1 && row <= rows_) {
        uint16_t* s = syndromes_.data() + (fedWords_ % kCtdbParityStride) * npar_;
        // Horner down the column: S_i = S_i * alpha^i + word.
        s[0] ^= word;
        for (uint32_t i = 1; i < npar_; ++i)
            s[i] = static_cast<uint16_t>(gf16::mulExp(s[i], i) ^ word);
    }
    ++fedWords_;
}

void CtdbSyndromes::feed(const uint8_t* pcm, size_t bytes)
{
    // An odd trailing byte waits in partial_ for the next call, so pieces may split words. Bytes
    // past 2 * samples_ words are ignored.
    for (size_t i = 0; i < bytes && fedWords_ < 2 * samples_; ++i) {
        if (!havePartial_) {
            partial_ = pcm[i];
            havePartial_ = true;
            continue;
        }
        havePartial_ = false;
        addWord(static_cast<uint16_t>(partial_ | (pcm[i] << 8)));
    }
}

std::optional<std::vector<uint16_t>> readCtdbSyndromeFile(std::string_view bytes, uint32_t npar)
{
    // The size must be exact: with npar 16 that is 376320 bytes.
    if (npar == 0 || npar > kCtdbMaxNpar || bytes.size() != size_t { 2 } * npar * kCtdbParityStride)
        return std::nullopt;
    std::vector<uint16_t> values(size_t { kCtdbParityStride } * npar);
    for (uint32_t i = 0; i < npar; ++i)
        for (uint32_t column = 0; column < kCtdbParityStride; ++column) {
            const size_t at = 2 * (size_t { i } * kCtdbParityStride + column);
            // The file runs i-major (all S_0, then all S_1 ...) and is transposed here to
            // column-major.
            values[size_t { column } * npar + i] = static_cast<uint16_t>(
                static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
        }
    return values;
}

CtdbDamage locateCtdbDamage(
    const std::vector<uint16_t>& ours, const std::vector<uint16_t>& theirs, uint32_t npar, uint32_t rows)
{
    CtdbDamage damage;
    const size_t size = size_t { kCtdbParityStride } * npar;
    if (npar == 0 || npar > kCtdbMaxNpar || rows == 0 || ours.size() != size || theirs.size() != size) {
        damage.why = "the parity does not fit this disc";
        return damage;
    }
    std::vector<uint16_t> s(npar);
    std::vector<ColumnError> errors;
    size_t badColumns = 0;
    for (uint32_t column = 0; column < kCtdbParityStride; ++column) {
        bool differs = false;
        for (uint32_t i = 0; i < npar; ++i) {
            // Syndromes are linear, so their XOR is the syndrome of the error pattern alone.
            s[i] = ours[size_t { column } * npar + i] ^ theirs[size_t { column } * npar + i];
            differs = differs || s[i];
        }
        if (!differs)
            continue;
        if (!columnErrors(s.data(), npar, rows, errors)) {
            ++badColumns;
            continue;
        }
        for (const ColumnError& e : errors)
            damage.fixes.push_back({ uint64_t { rows - e.power } * kCtdbParityStride + column, e.value });
    }
    // A single failed column drops every fix: a partial repair is never returned.
    if (badColumns) {
        damage.fixes.clear();
        damage.why = std::to_string(badColumns) + " of " + std::to_string(kCtdbParityStride)
            + " parity columns hold more damage than their " + std::to_string(npar / 2)
            + " correctable words each";
        return damage;
    }
    // The fixes are sorted by word so that the repair can apply them in one forward pass through
    // the area.
    std::sort(damage.fixes.begin(), damage.fixes.end(),
        [](const CtdbFix& a, const CtdbFix& b) { return a.word < b.word; });
    damage.repairable = true;
    return damage;
}

} // namespace vlr::verify
