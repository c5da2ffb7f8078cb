/*
 * Installs a libcdio log handler that drops messages below error level and prints each error on
 * stderr as one line with a vellora-cli prefix.
 */
#include "cdio_log.h"

#include <cdio/logging.h>

#include <cstdio>
#include <string>

namespace cli {

namespace {

void onCdioLog(cdio_log_level_t level, const char* message)
{
    if (level < CDIO_LOG_ERROR || !message)
        return;
    std::string line = message;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // Control characters and DEL become spaces, so a message cannot break the line or move the
    // cursor.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    std::fprintf(stderr, "vellora-cli: libcdio: %s\n", line.c_str());
}

} // namespace

void quietCdio()
{
    cdio_log_set_handler(onCdioLog);
}

} // namespace cli
