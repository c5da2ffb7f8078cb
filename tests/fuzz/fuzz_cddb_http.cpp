// A CDDB server's answer over HTTP (cddb.cgi): the body as it arrives, split into the status line and,
// after a 210 or 211, the lines up to the ".".
#include "cddb_http_client.h"
#include "http_fetch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vlr::http::Reply answer;
    answer.transferred = true;
    answer.status = 200;
    answer.body.assign(reinterpret_cast<const char*>(data), size);
    if (const auto reply = quenby::parseHttpAnswer(answer)) {
        size_t bytes = reply->text.size();
        for (const std::string& line : reply->lines)
            bytes += line.size();
        (void)bytes;
    }
    return 0;
}
