/*
 * Turns a CTDB XML reply into CtdbEntry records. walkCtdbXml passes each element with its depth,
 * parseInto keeps the <entry> elements directly under the root, and entryOf checks and copies
 * their attributes. One bad entry or too many entries refuses the whole reply, and parseCtdbReply
 * then leaves entries empty.
 */
#include "verify/ctdb_reply.h"

#include <charconv>

namespace vlr::verify {

namespace {

using Attributes = CtdbAttributes;

bool number(const Attributes& a, const char* key, uint32_t& out, int base = 10)
{
    const auto it = a.find(key);
    if (it == a.end())
        return false;
    const std::string& s = it->second;
    // The whole value must be digits of the base, so an empty value, a sign, trailing text or a
    // value above uint32_t's range gives false.
    const auto [at, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return !s.empty() && ec == std::errc() && at == s.data() + s.size();
}

std::string text(const Attributes& a, const char* key)
{
    const auto it = a.find(key);
    return it == a.end() ? std::string() : it->second;
}

bool entryOf(const Attributes& a, CtdbEntry& e, std::string& error)
{
    e.id = text(a, "id");
    // The length check refuses more than 8 hex digits even when the value fits, e.g. "000000001".
    if (!number(a, "crc32", e.crc32, 16) || text(a, "crc32").size() > 8) {
        error = "an entry without a valid crc32";
        return false;
    }
    // With at most 1000 entries of at most 1000000 each, the confidences summed in compareCtdb
    // stay within uint32_t.
    if (!number(a, "confidence", e.confidence) || e.confidence > 1000000) {
        error = "an entry without a valid confidence";
        return false;
    }
    // npar and stride may be absent and then stay 0, but a present one must parse.
    if (a.count("npar") && !number(a, "npar", e.npar)) {
        error = "an entry with a garbled npar";
        return false;
    }
    if (a.count("stride") && !number(a, "stride", e.stride)) {
        error = "an entry with a garbled stride";
        return false;
    }
    e.parityUrl = text(a, "hasparity");
    e.parity = text(a, "parity");
    e.syndrome = text(a, "syndrome");
    e.toc = text(a, "toc");
    const std::string crcs = text(a, "trackcrcs");
    // trackcrcs is hex words split by spaces. Runs of spaces are skipped, so an empty or all-space
    // value gives no CRCs, and a 100th word is refused.
    for (size_t i = 0; i < crcs.size();) {
        if (crcs[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = crcs.find(' ', i);
        if (end == std::string::npos)
            end = crcs.size();
        uint32_t v = 0;
        const auto [at, ec] = std::from_chars(crcs.data() + i, crcs.data() + end, v, 16);
        if (ec != std::errc() || at != crcs.data() + end || end - i > 8 || e.trackCrcs.size() >= 99) {
            error = "an entry with garbled track CRCs";
            return false;
        }
        e.trackCrcs.push_back(v);
        i = end;
    }
    return true;
}

bool parseInto(std::string_view body, std::vector<CtdbEntry>& entries, std::string& error)
{
    return walkCtdbXml(
        body,
        [&](size_t depth, const std::string& name, const Attributes& attributes, std::string& why) {
            // Only elements one level under the root count; anything else passes through.
            if (depth != 1 || name != "entry")
                return true;
            // The limit is checked before parsing, so the 1001st entry refuses the reply.
            if (entries.size() >= kMaxCtdbEntries) {
                why = "more than " + std::to_string(kMaxCtdbEntries) + " entries";
                return false;
            }
            CtdbEntry e;
            if (!entryOf(attributes, e, why))
                return false;
            entries.push_back(std::move(e));
            return true;
        },
        error);
}

} // namespace

bool parseCtdbReply(std::string_view body, std::vector<CtdbEntry>& entries, std::string& error)
{
    entries.clear();
    if (parseInto(body, entries, error))
        return true;
    entries.clear(); // nothing of a refused reply is used
    return false;
}

} // namespace vlr::verify
