// lookup LETTER --cddb [--server HOST:PORT]: the disc's id and its titles, from the local store or else
// the CDDB server (the engine's configured one unless named). Without them: every source (lookup_meta).
// Asks the CDDB library directly (as the engine's lookup does) to tell where the titles came from.
#include "verbs.h"

#include "help.h"

#include "quenby.h"
#include "vlr_dll.h"

#include <cstdio>
#include <cstring>
#include <string>

int verbLookup(int argc, char** argv)
{
    // Every source, as a rip asks them, unless the CDDB listing is asked for (--cddb, --server).
    bool cddbListing = false;
    for (int i = 1; i < argc; ++i)
        cddbListing |= !std::strcmp(argv[i], "--cddb") || !std::strcmp(argv[i], "--server");
    if (argc < 1)
        return cli::usageError("lookup");
    const char drive = parseDriveLetter(argv[0]);
    if (!drive)
        return cli::usageError("lookup", "\"" + std::string(argv[0]) + "\" is no drive letter (D, d or D:)");
    if (!cddbListing)
        return verbLookupMetadata(drive, argc - 1, argv + 1);
    const char* server = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cddb"))
            continue;
        if (std::strcmp(argv[i], "--server") != 0)
            return cli::usageError("lookup",
                "\"" + std::string(argv[i]) + "\" does not go with the CDDB listing (--cddb, --server)");
        if (i + 1 >= argc)
            return cli::usageError("lookup", "--server needs a value (HOST:PORT)");
        server = argv[++i];
    }
    if (!driveExists(drive))
        return 1;
    if (server) {
        GlobalOptionBlock options;
        VLRDLL_GetGlobalOption(&options);
        std::memset(options.CDDBServer, 0, sizeof options.CDDBServer);
        std::strncpy(options.CDDBServer, server, sizeof options.CDDBServer - 1);
        if (std::strlen(server) >= sizeof options.CDDBServer || !VLRDLL_SetGlobalOption(&options)) {
            return cli::usageError("lookup", "--server must be given as HOST:PORT");
        }
    }
    DISCINFO info;
    std::memset(&info, 0, sizeof info);
    const char* source = "the local store";
    if (!GetCDDB_from_local(drive, &info)) {
        source = "the CDDB server";
        if (!GetCDDB_from_internet(drive, &info)) {
            if (!info.trackCount) {
                std::fprintf(stderr, "vellora-cli: no disc could be read in drive %c\n", drive);
                return 1;
            }
            std::printf("disc %08x, %u tracks: not found in the local store nor on the CDDB server\n",
                static_cast<unsigned>(info.discId), static_cast<unsigned>(info.trackCount));
            return 1;
        }
    }
    std::printf("disc %08x, %u tracks: titles from %s (category %s)\n", static_cast<unsigned>(info.discId),
        static_cast<unsigned>(info.trackCount), source, info.category);
    for (uint32_t i = 0; i < info.titleCount; ++i)
        std::printf(
            "%3u  %s\n", static_cast<unsigned>(i + 1), info.titles && info.titles[i] ? info.titles[i] : "");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
