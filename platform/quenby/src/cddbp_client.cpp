/*
 * Runs one CDDBP session over a line connection: banner, greeting, level 6, then lookupDisc sends
 * query and read through Session::command, then quit. Session pairs each sent line with its reply
 * and gathers the body after 210 or 211. Any send or read failure yields nullopt, which lookupDisc
 * counts as an unreachable server.
 */
#include "cddbp_client.h"

#include "diagnostics.h"
#include "line_connection.h"

namespace quenby {

namespace {

class Session {
public:
    explicit Session(LineConnection connection)
        : connection_(std::move(connection))
    { }

    // The status line, and the lines up to "." when the code says they follow.
    std::optional<CddbReply> receive()
    {
        const auto status = readLine();
        if (!status)
            return std::nullopt;
        auto reply = parseStatusLine(*status);
        if (!reply) {
            warn("not a CDDB answer: \"%.80s\"", status->c_str());
            return std::nullopt;
        }
        if (!hasBody(reply->code))
            return reply;
        // The loop ends only at a "." line or a failed read.
        for (;;) {
            auto line = readLine();
            if (!line)
                return std::nullopt;
            if (*line == ".")
                return reply;
            reply->lines.push_back(std::move(*line));
        }
    }

    std::optional<CddbReply> command(const std::string& text)
    {
        std::string error;
        if (!connection_.send(text + "\r\n", error)) {
            warn("CDDB server: %s", error.c_str());
            return std::nullopt;
        }
        return receive();
    }

private:
    std::optional<std::string> readLine()
    {
        std::string error;
        auto line = connection_.readLine(error);
        if (!line)
            warn("CDDB server: %s", error.c_str());
        return line;
    }

    LineConnection connection_;
};

} // namespace

std::optional<FoundEntry> lookupOverCddbp(const std::string& host, int port, const Hello& hello,
    const DiscIdentity& disc, const NetLimits& limits, LookupOutcome* outcome)
{
    // Set first, so a failed connect, banner, greeting or level exchange reports an unreachable
    // server.
    noteOutcome(outcome, LookupOutcome::Unreachable);
    std::string error;
    auto connection = LineConnection::open(host, port, limits, error);
    if (!connection) {
        warn("CDDB server %s:%d: %s", host.c_str(), port, error.c_str());
        return std::nullopt;
    }
    Session session(std::move(*connection));
    const auto banner = session.receive();
    if (!banner)
        return std::nullopt;
    // Only banners 200 and 201 let the session go on.
    if (banner->code != 200 && banner->code != 201) {
        warn("CDDB server refuses the connection: %d", banner->code);
        noteOutcome(outcome, LookupOutcome::Refused);
        return std::nullopt;
    }
    const auto greeted = session.command(std::string("cddb hello ") + hello.user + " " + hello.host + " "
        + kClientName + " " + kClientVersion);
    if (!greeted)
        return std::nullopt;
    if (greeted->code != 200 && greeted->code != 402) { // 402: already greeted
        warn("CDDB server refuses the greeting: %d", greeted->code);
        noteOutcome(outcome, LookupOutcome::Refused);
        return std::nullopt;
    }
    // Level 6 brings UTF-8 entries; an older server still answers, in Latin-1, which the parser takes.
    const auto level = session.command("proto 6");
    if (!level)
        return std::nullopt;
    // A server that refuses level 6 only earns a warning; the lookup still goes ahead.
    if (level->code != 200 && level->code != 201 && level->code != 502)
        warn("CDDB server keeps its protocol level: %d", level->code);
    // The lambda holds session by reference, which is valid because lookupDisc returns before
    // session goes out of scope.
    auto found = lookupDisc([&](const std::string& text) { return session.command(text); }, disc, outcome);
    // The answer is in: a server that does not say goodbye changes nothing.
    if (auto bye = session.command("quit"); !bye || bye->code != 230)
        warn("CDDB server did not close the session cleanly");
    return found;
}

} // namespace quenby
