/*
 * Holds the CDDB logic that both transports share: status-line parsing, the query command, and
 * lookupDisc. lookupDisc queries through a caller-supplied exchange, picks one match, reads that
 * entry and parses it as xmcd. The outcome starts as Unreachable, so a failed exchange reports
 * that; every other exit overwrites it.
 */
#include "cddb_protocol.h"

#include "diagnostics.h"
#include "text_util.h"

namespace quenby {

namespace {

struct Match {
    std::string category;
    std::string discId;
};

// "categ discid dtitle": the two first words, checked before they go into a command or a path.
std::optional<Match> parseMatch(std::string_view line)
{
    const size_t space1 = line.find(' ');
    if (space1 == std::string_view::npos)
        return std::nullopt;
    const size_t space2 = line.find(' ', space1 + 1);
    // With no second blank, the id runs to the end of the line.
    Match m { std::string(line.substr(0, space1)),
        std::string(
            line.substr(space1 + 1, space2 == std::string_view::npos ? space2 : space2 - space1 - 1)) };
    // Both words go into the read command, so the category must pass isCategoryName and the id
    // must be exactly 8 hex digits.
    if (!isCategoryName(m.category) || m.discId.size() != 8
        || m.discId.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    // Lower-cased to the same form idText produces.
    for (char& c : m.discId)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return m;
}

std::string printable(std::string_view text)
{
    // Diagnostics show at most 200 bytes, with control characters removed.
    std::string shown = withoutControls(text.substr(0, 200));
    return shown;
}

} // namespace

std::optional<CddbReply> parseStatusLine(std::string_view line)
{
    // For example, "210 Found" gives code 210 and text "Found", "200" alone gives empty text, and
    // "2000" is rejected.
    if (line.size() < 3 || (line.size() > 3 && line[3] != ' '))
        return std::nullopt;
    for (size_t i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9')
            return std::nullopt;
    CddbReply reply;
    reply.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    reply.text = line.size() > 4 ? std::string(line.substr(4)) : std::string();
    return reply;
}

std::string queryCommand(const DiscIdentity& disc)
{
    // For example, offsets 150 and 15000 with lead-out 30000 give "cddb query 04018e02 2 150 15000
    // 400".
    std::string command = "cddb query " + disc.idText() + " " + std::to_string(disc.offsets.size());
    for (const uint32_t offset : disc.offsets)
        command += " " + std::to_string(offset);
    return command + " " + std::to_string(disc.seconds());
}

std::optional<FoundEntry> lookupDisc(
    const CddbExchange& exchange, const DiscIdentity& disc, LookupOutcome* outcome)
{
    noteOutcome(outcome, LookupOutcome::Unreachable);
    const auto query = exchange(queryCommand(disc));
    if (!query)
        return std::nullopt;
    std::optional<Match> match;
    switch (query->code) {
    case 200: // one exact match
        match = parseMatch(query->text);
        break;
    case 210: // several exact matches
    case 211: // inexact matches: the first is the closest
        // The first line that parses wins; lines that fail the checks are skipped.
        for (const auto& line : query->lines)
            if ((match = parseMatch(line)))
                break;
        break;
    case 202:
        warn("disc %s: no match on the server", disc.idText().c_str());
        noteOutcome(outcome, LookupOutcome::NotFound);
        return std::nullopt;
    default:
        warn("query refused: %d %s", query->code, printable(query->text).c_str());
        noteOutcome(outcome, LookupOutcome::Refused);
        return std::nullopt;
    }
    // A match code whose match lines were all unusable counts as not found rather than refused.
    if (!match) {
        warn("query answered %d without a usable match", query->code);
        noteOutcome(outcome, LookupOutcome::NotFound);
        return std::nullopt;
    }
    const auto read = exchange("cddb read " + match->category + " " + match->discId);
    if (!read)
        return std::nullopt;
    if (read->code != 210) {
        warn("read refused: %d %s", read->code, printable(read->text).c_str());
        // 401: the entry the query named is not there after all.
        noteOutcome(outcome, read->code == 401 ? LookupOutcome::NotFound : LookupOutcome::Refused);
        return std::nullopt;
    }
    FoundEntry found;
    found.category = match->category;
    found.discId = match->discId;
    // Rejoining the lines with "\n" rebuilds the entry text that parseXmcd reads.
    for (const auto& line : read->lines)
        found.text += line + "\n";
    found.entry = parseXmcd(found.text);
    noteOutcome(outcome, LookupOutcome::Found);
    return found;
}

Hello helloFromSetting(std::string_view setting)
{
    // The setting is split at the first blank; with no blank, host is empty. Each half is passed
    // to protocolWord together with "anonymous" or "localhost".
    const size_t space = setting.find(' ');
    const std::string_view user = setting.substr(0, space);
    const std::string_view host
        = space == std::string_view::npos ? std::string_view() : setting.substr(space + 1);
    return { protocolWord(user, "anonymous"), protocolWord(host, "localhost") };
}

} // namespace quenby
