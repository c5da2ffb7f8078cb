/*
 * Asks a CDDB server over HTTP for a disc's entry and turns it into one metadata candidate. lookup
 * checks that CDDB is not refused and that an e-mail address is set, and derives the disc ids. It
 * then lets quenby::lookupDisc drive the queries through an exchange closure built on commandUrl,
 * and reports failures as a notice.
 */
#include "meta/cddb_provider.h"

#include "meta/local_store_provider.h"
#include "meta/musicbrainz_id.h"
#include "meta/service_agent.h"

#include "common/http_client.h"

#include "build_settings.h"
#include "cddb_http_client.h"
#include "cddb_protocol.h"
#include "local_store.h"
#include "text_util.h"

namespace vlr::meta {

// For an address without '@', find gives npos. The whole address then makes the user word, and the
// host word is made from an empty string.
std::string CddbProvider::commandUrl(const MetaSettings& settings, const std::string& command)
{
    const size_t at = settings.email.find('@');
    const std::string user = quenby::protocolWord(settings.email.substr(0, at), "user");
    const std::string host
        = quenby::protocolWord(at == std::string::npos ? "" : settings.email.substr(at + 1), "host");
    std::string words;
    for (const char c : command)
        words += c == ' ' ? "+" : vlr::http::urlEncoded(std::string_view(&c, 1));
    return settings.cddbUrl + "?cmd=" + words + "&hello=" + vlr::http::urlEncoded(user) + "+"
        + vlr::http::urlEncoded(host) + "+Vellora+" + vlr::http::urlEncoded(VELLORA_VERSION_TEXT)
        + "&proto=6";
}

LookupResult CddbProvider::lookup(const DiscQuery& disc, const std::atomic<bool>& cancel)
{
    LookupResult result;
    // A refusal text that is set stops the lookup before any request is sent, and it counts as a
    // failure.
    if (!settings_.cddbRefused.empty()) {
        result.failed = true;
        result.notice = "CDDB: " + settings_.cddbRefused + "; no CDDB server was asked";
        return result;
    }
    // A missing or unusable address is not a failure: the result carries only a notice.
    if (!isPlainEmail(settings_.email)) {
        result.notice
            = "CDDB: no e-mail address is set, so the CDDB server was not asked (set one in the options)";
        return result;
    }
    DiscIds ids;
    std::string error;
    if (!discIdsFor(disc, ids, error)) {
        result.failed = true;
        result.notice = "CDDB: " + error;
        return result;
    }
    quenby::DiscIdentity identity;
    // The freedb id is hexadecimal text; base 16 turns "a1b2c3d4" into 2712847316.
    identity.id = static_cast<uint32_t>(std::stoul(ids.freedb, nullptr, 16));
    for (const auto& t : disc.tracks)
        identity.offsets.push_back(t.offset);
    identity.leadout = disc.leadout;

    std::string lastError;
    // lastError keeps only the latest failure, so the notice names the last exchange that went
    // wrong.
    auto exchange = [&](const std::string& command) -> std::optional<quenby::CddbReply> {
        vlr::http::Request request;
        request.url = commandUrl(settings_, command);
        request.userAgent = serviceUserAgent();
        request.cancel = &cancel;
        request.headers = { "User-Email: " + settings_.email };
        request.maxBytes = quenby::kMaxEntryBytes;
        request.totalTimeout = settings_.timeout;
        const vlr::http::Reply reply = vlr::http::get(request);
        // A failed transfer, or any status other than 200, ends this exchange with no reply and
        // records why.
        if (!reply.transferred || reply.status != 200) {
            lastError = reply.transferred ? "HTTP status " + std::to_string(reply.status) : reply.error;
            return std::nullopt;
        }
        auto parsed = quenby::parseHttpAnswer(reply);
        if (!parsed)
            lastError = "the answer is not a CDDB answer";
        else if (parsed->code != 200 && parsed->code != 210 && parsed->code != 211 && parsed->code != 202)
            lastError
                = "the server refused: " + std::to_string(parsed->code) + " " + cleanText(parsed->text, 200);
        return parsed;
    };
    const auto found = quenby::lookupDisc(exchange, identity);
    if (!found) {
        // An error left by a cancelled lookup is not reported as a failure.
        if (!lastError.empty() && !cancel.load()) {
            result.failed = true;
            result.notice = "CDDB: " + lastError;
        }
        return result;
    }
    DiscMetadata d = metadataFromXmcd(found->entry, disc);
    d.source = Source::Cddb;
    d.cddbCategory = found->category;
    d.freedbId = ids.freedb;
    d.mbDiscId = ids.musicBrainz;
    result.candidates.push_back(std::move(d));
    return result;
}

} // namespace vlr::meta
