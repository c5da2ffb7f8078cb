/*
 * Carries CDDB lookups over HTTP. Each command becomes one cddb.cgi GET URL, and httpGet fetches
 * the body. The body is split into lines and parsed like a CDDBP answer, while lookupDisc drives
 * the query-then-read order through the exchange lambda.
 */
#include "cddb_http_client.h"

#include "common/utf8.h"
#include "diagnostics.h"
#include "http_fetch.h"
#include "line_connection.h"
#include "local_store.h"
#include "text_util.h"

namespace quenby {

namespace {

// The words are checked protocol words and numbers; only the blanks need a form fit for a URL.
std::string plusJoined(std::string text)
{
    for (char& c : text)
        if (c == ' ')
            c = '+';
    return text;
}

} // namespace

std::optional<CddbReply> parseHttpAnswer(const vlr::http::Reply& answer)
{
    // A body cut off at the size limit is rejected rather than parsed as if it were complete.
    if (answer.tooLarge) {
        warn("CDDB answer larger than %zu bytes", answer.body.size());
        return std::nullopt;
    }
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < answer.body.size()) {
        size_t end = answer.body.find('\n', start);
        if (end == std::string::npos)
            end = answer.body.size();
        std::string line = answer.body.substr(start, end - start);
        // Stripping the CR lets "\r\n" answers match "." exactly.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        // When the last line has no newline, end is size, so start passes size and the loop stops.
        // A body ending in "\n" adds no empty last line.
        start = end + 1;
    }
    if (lines.empty()) {
        warn("empty CDDB answer");
        return std::nullopt;
    }
    auto reply = parseStatusLine(lines.front());
    if (!reply) {
        warn("not a CDDB answer: \"%.80s\"", lines.front().c_str());
        return std::nullopt;
    }
    if (!hasBody(reply->code))
        return reply;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == ".")
            return reply;
        // An over-long line is cut at a UTF-8 character boundary no later than kMaxLineBytes.
        if (lines[i].size() > kMaxLineBytes) {
            warn("a line of %zu bytes in the answer: cut", lines[i].size());
            lines[i].resize(vlr::utf8CutLength(lines[i], kMaxLineBytes));
        }
        reply->lines.push_back(std::move(lines[i]));
    }
    // A list or entry without its terminator counts as a broken answer.
    warn("CDDB answer ends without its closing \".\"");
    return std::nullopt;
}

std::string cddbUrl(const std::string& host, int port, const Hello& hello, const std::string& command)
{
    return "http://" + host + ":" + std::to_string(port) + "/~cddb/cddb.cgi?cmd=" + plusJoined(command)
        + "&hello=" + hello.user + "+" + hello.host + "+" + kClientName + "+" + kClientVersion + "&proto=6";
}

std::optional<FoundEntry> lookupOverHttp(const std::string& host, int port, const Hello& hello,
    const DiscIdentity& disc, const NetLimits& limits, LookupOutcome* outcome)
{
    auto exchange = [&](const std::string& command) -> std::optional<CddbReply> {
        const vlr::http::Reply answer = httpGet(cddbUrl(host, port, hello, command), kMaxEntryBytes, limits);
        // A transport failure returns nullopt, which lookupDisc leaves reported as Unreachable.
        if (!answered(answer)) {
            warn("CDDB server %s:%d: %s", host.c_str(), port, answer.error.c_str());
            return std::nullopt;
        }
        return parseHttpAnswer(answer);
    };
    return lookupDisc(exchange, disc, outcome);
}

} // namespace quenby
