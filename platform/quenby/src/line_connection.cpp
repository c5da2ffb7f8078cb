// Lines out of a connection, each kept within its limit; the socket side is in line_socket*.cpp.
#include "line_connection.h"

#include "common/utf8.h"
#include "diagnostics.h"
#include "local_store.h"

#include <algorithm>

namespace quenby {

// other's socket is set to kNoSocket so that its destructor does not close the descriptor this
// object now owns.
LineConnection::LineConnection(LineConnection&& other) noexcept
    : socket_(other.socket_)
    , deadline_(other.deadline_)
    , pending_(std::move(other.pending_))
    , received_(other.received_)
{
    other.socket_ = kNoSocket;
}

// Fills line from pending_ up to kKeep bytes while length counts the whole line. Bytes after the
// LF stay in pending_ for the next call, so lines already received are served without touching the
// socket.
std::optional<std::string> LineConnection::readLine(std::string& error)
{
    // One byte beyond the limit is kept so the cut can step back to a character boundary.
    constexpr size_t kKeep = kMaxLineBytes + 1;
    std::string line;
    size_t length = 0;
    for (;;) {
        const size_t lf = pending_.find('\n');
        const size_t take = lf == std::string::npos ? pending_.size() : lf;
        // Bytes beyond kKeep are counted but not stored, so an endless line costs no more memory
        // than the limit.
        if (line.size() < kKeep)
            line.append(pending_, 0, std::min(take, kKeep - line.size()));
        length += take;
        if (lf != std::string::npos) {
            pending_.erase(0, lf + 1);
            break;
        }
        pending_.clear();
        // received_ counts everything taken over the connection's life. The cap therefore bounds
        // the whole answer across calls, and it is checked before each further receive.
        if (received_ > kMaxEntryBytes) {
            error = "answer larger than " + std::to_string(kMaxEntryBytes) + " bytes";
            return std::nullopt;
        }
        char chunk[4096];
        const long n = receiveSome(chunk, sizeof chunk, error);
        if (n < 0)
            return std::nullopt;
        if (n == 0) {
            error = "the server closed the connection mid-answer";
            return std::nullopt;
        }
        received_ += static_cast<size_t>(n);
        pending_.append(chunk, static_cast<size_t>(n));
    }
    // A 9000-byte line keeps 8193 bytes and is cut to at most 8192, ending on a character
    // boundary. A CR is only stripped from lines within the limit.
    if (length > kMaxLineBytes) {
        line.resize(vlr::utf8CutLength(line, kMaxLineBytes));
        warn("a line of %zu bytes in the answer: cut to %zu", length, line.size());
    } else if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

} // namespace quenby
