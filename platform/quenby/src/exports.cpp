// The five functions of the CDDB library. Nothing thrown inside leaves through them.
#include "quenby.h"

#include "cddb_server.h"
#include "diagnostics.h"
#include "disc_identity.h"
#include "disc_record.h"
#include "http_fetch.h"
#include "library_state.h"
#include "local_store.h"
#include "lookup_outcome.h"
#include "text_util.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

using namespace quenby;

// Calls that run into a stop keep the engine's exit short; the network loops give up within a slice.
constexpr std::chrono::milliseconds kStopBound { 3000 };

// Runs work inside a CallScope so that stopLibrary can wait for it to finish. A stopped library
// gives a warning and 0, work returning true gives 1, and false gives 0 without a warning. Any
// exception is caught, warned about with what, and gives 0, so nothing is thrown across the C
// interface.
template<typename Work> int32_t guarded(const char* what, Work&& work) noexcept
{
    try {
        CallScope scope;
        if (!scope.admitted()) {
            warn("%s: the library is stopped", what);
            return 0;
        }
        return work() ? 1 : 0;
    } catch (const std::exception& e) {
        warn("%s: %s", what, e.what());
    } catch (...) {
        warn("%s: unknown failure", what);
    }
    return 0;
}

// Wraps identifyDisc and turns its error text into a warning that names the drive letter; callers
// only see an empty optional.
std::optional<DiscIdentity> identify(char drive)
{
    std::string error;
    auto disc = identifyDisc(drive, error);
    if (!disc)
        warn("drive %c: %s", drive, error.c_str());
    return disc;
}

} // namespace

extern "C" {

QUENBY_API int32_t QUENBYCALL CDDB_OnInit()
{
    // Clears a stop left by an earlier CDDB_OnExit, so the library can be started again after an
    // exit.
    startLibrary();
    return 1;
}

QUENBY_API void QUENBYCALL CDDB_OnExit()
{
    // Waits up to kStopBound for the calls in flight. A false result only warns; the exit goes on
    // while those calls wind down.
    if (!stopLibrary(kStopBound))
        warn("stopped with calls still in flight");
}

QUENBY_API int32_t QUENBYCALL GetCDDB_from_local(char drive, DISCINFO* info)
{
    // Checked before guarded so that the lambda can dereference info without a test.
    if (!info)
        return 0;
    return guarded("local lookup", [&] {
        const auto disc = identify(drive);
        if (!disc)
            return false;
        // Written before the store is searched, so a caller that gets 0 still finds the disc id
        // and track count in info.
        fillDiscIdentity(*info, *disc);
        const auto found = findInStore(storeRoot(), *disc);
        if (!found)
            return false;
        fillDiscInfo(*info, *disc, *found);
        return true;
    });
}

QUENBY_API int32_t QUENBYCALL GetCDDB_from_internet(char drive, DISCINFO* info)
{
    return GetCDDB_from_internet_ex(drive, info, nullptr);
}

QUENBY_API int32_t QUENBYCALL GetCDDB_from_internet_ex(char drive, DISCINFO* info, int32_t* outcome)
{
    // A failure thrown half-way leaves "unreachable", the outcome every exchange starts from.
    LookupOutcome why = LookupOutcome::Unreachable;
    // The lambda sets why on its own early exits, and lookupOnServer records its outcome through
    // &why. A null info skips all of this and leaves why at Unreachable.
    const int32_t found = !info ? 0 : guarded("server lookup", [&] {
        const auto disc = identify(drive);
        if (!disc) {
            why = LookupOutcome::NoDisc;
            return false;
        }
        fillDiscIdentity(*info, *disc);
        const auto server = configuredServer();
        if (!server) {
            why = LookupOutcome::NoServer;
            return false;
        }
        const auto found = lookupOnServer(*server, *disc, {}, &why);
        // A stop that comes after the answer drops it: nothing is saved and 0 is returned.
        if (!found || stopRequested())
            return false;
        // The titles stand whether or not the copy in the store could be written.
        saveToStore(storeRoot(), found->category, found->discId, found->text);
        fillDiscInfo(*info, *disc, *found);
        return true;
    });
    // found 1 gives FOUND. found 0 with why still Found means the call was cut off after the
    // server answered (a stop, or a throw while saving or filling), and that is reported as
    // UNREACHABLE. Any other case passes why through, for example NoServer.
    if (outcome)
        *outcome = found                  ? QUENBY_LOOKUP_FOUND
            : why == LookupOutcome::Found ? QUENBY_LOOKUP_UNREACHABLE // stopped after the answer
                                          : static_cast<int32_t>(why);
    return found;
}

QUENBY_API int32_t QUENBYCALL ReadFile_from_internet(
    const char* host, const char* path, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return 0;
    // Set before any other check, so every later failure leaves an empty string in the caller's
    // buffer.
    buffer[0] = 0;
    if (!host || !path)
        return 0;
    return guarded("web fetch", [&] {
        const std::string hostText = host;
        const std::string pathText = path;
        if (!isHostText(hostText)) {
            warn("web fetch: \"%.80s\" is not a host name", withoutControls(hostText).c_str());
            return false;
        }
        // The path must start with '/' and hold no space, quote, '#', angle bracket, backslash,
        // caret, backquote, brace, bar, DEL or control byte. "/a?b=1" passes; "/a b" fails.
        if (pathText.empty() || pathText.front() != '/'
            || pathText.find_first_of(" \"#<>\\^`{|}\x7f") != std::string::npos
            || std::any_of(pathText.begin(), pathText.end(),
                [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            warn("web fetch: \"%.80s\" is not a plain path", withoutControls(pathText).c_str());
            return false;
        }
        const vlr::http::Reply answer
            = httpGet("http://" + hostText + pathText, static_cast<size_t>(size) - 1);
        if (!answered(answer)) {
            warn("web fetch of http://%s%s: %s", host, path, answer.error.c_str());
            return false;
        }
        // A cut answer still counts as success; it is only warned about.
        if (answer.tooLarge)
            warn("web fetch of http://%s%s: longer than %d bytes, cut", host, path,
                static_cast<int>(size) - 1);
        std::memcpy(buffer, answer.body.data(), answer.body.size());
        buffer[answer.body.size()] = 0;
        return true;
    });
}

} // extern "C"
