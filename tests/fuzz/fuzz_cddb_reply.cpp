// A CDDB server's answers to the query and the read of one lookup. The input is what the server sends:
// a status line, and after a 210 or 211 the lines up to a ".", then the next answer the same way.
#include "cddb_protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The next line of the input without its LF (and CR), or nullopt at the end.
std::optional<std::string_view> nextLine(std::string_view& rest)
{
    if (rest.empty())
        return std::nullopt;
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const quenby::CddbExchange exchange = [&rest](const std::string&) -> std::optional<quenby::CddbReply> {
        const auto status = nextLine(rest);
        if (!status)
            return std::nullopt;
        auto reply = quenby::parseStatusLine(*status);
        if (!reply || !quenby::hasBody(reply->code))
            return reply;
        while (const auto line = nextLine(rest)) {
            if (*line == ".")
                return reply;
            reply->lines.emplace_back(*line);
        }
        return std::nullopt; // cut before its "."
    };
    // The disc of the published vector 0f001d03.
    quenby::DiscIdentity disc;
    disc.offsets = { 150, 900, 1463 };
    disc.leadout = 2378;
    disc.id = quenby::freedbId(disc.offsets, disc.leadout);
    quenby::lookupDisc(exchange, disc);
    return 0;
}
