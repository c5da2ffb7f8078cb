#include "rip_request.h"

#include "common/name_template.h"

#include "engine_link.h"
#include "rip_verified.h"
#include "verbs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace cli {

namespace {

bool parseNumber(const std::string& text, int low, int high, int& value)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

// "all" or "1,3-5" -> track numbers in the order given; false on anything else.
bool parseTracks(const std::string& text, std::vector<uint32_t>& tracks, bool& all)
{
    all = text == "all";
    if (all)
        return true;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        const size_t dash = item.find('-');
        int first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!parseNumber(item, 1, 99, first))
                return false;
            last = first;
        } else if (!parseNumber(item.substr(0, dash), 1, 99, first)
            || !parseNumber(item.substr(dash + 1), 1, 99, last) || last < first) {
            return false;
        }
        for (int t = first; t <= last; ++t)
            tracks.push_back(static_cast<uint32_t>(t));
        at = comma + 1;
    }
    return !tracks.empty();
}

} // namespace

const char* RipRequest::extension() const
{
    switch (format) {
    case VLR_DISC_FORMAT_MP3_CBR:
    case VLR_DISC_FORMAT_MP3_VBR:
        return ".mp3";
    case VLR_DISC_FORMAT_FLAC:
        return ".flac";
    }
    return ".wav";
}

bool parseRipRequest(int argc, char** argv, RipRequest& r)
{
    if (argc < 2 || !(r.drive = parseDriveLetter(argv[0])))
        return false;
    r.tracks = argv[1];
    std::string format;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--overwrite") {
            r.overwrite = true;
            continue;
        }
        if (option == "--replaygain") {
            r.replayGain = true;
            continue;
        }
        if (option == "--offline") {
            r.offline = true;
            continue;
        }
        if (option == "--id3v1") {
            r.id3v1 = true;
            continue;
        }
        if (option == "--htoa") {
            r.hiddenTrack = true;
            continue;
        }
        if (option == "--eject") {
            r.eject = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        int jobs = 0;
        if (option == "--format" && (value == "wav" || value == "mp3" || value == "flac")) {
            format = value;
        } else if (option == "--out" && !value.empty()) {
            r.out = value;
        } else if (option == "--bitrate") {
            if (!parseBitRate(value, r.bitRate))
                return false;
        } else if (option == "--vbr" && parseNumber(value, 0, 9, r.vbr)) {
        } else if (option == "--flac-level" && parseNumber(value, 0, 8, r.flacLevel)) {
        } else if (option == "--mode" && isReadMode(value)) {
            r.mode = value;
        } else if (option == "--offset" && parseOffset(value, r.offset)) {
            r.offsetGiven = true;
        } else if (option == "--jobs" && parseNumber(value, 1, 64, jobs)) {
            r.jobs = static_cast<unsigned>(jobs);
        } else if (std::string why; option == "--name" && vlr::checkNameTemplate(value, why)) {
            r.nameTemplate = value;
        } else if (option == "--release" && parseNumber(value, 1, 999, r.release)) {
        } else if (option == "--speed" && (value == "max" || parseNumber(value, 1, 99, r.speed))) {
            r.speed = value == "max" ? 0 : r.speed;
        } else if (option == "--id3" && (value == "2.3" || value == "2.4")) {
            r.id3v24 = value == "2.4";
        } else {
            return false;
        }
    }
    // Each format takes its own quality option only.
    if ((r.vbr >= 0 && (format != "mp3" || r.bitRate)) || (r.flacLevel >= 0 && format != "flac"))
        return false;
    r.format = format == "flac" ? VLR_DISC_FORMAT_FLAC
        : format != "mp3"       ? VLR_DISC_FORMAT_WAV
        : r.vbr >= 0            ? VLR_DISC_FORMAT_MP3_VBR
                                : VLR_DISC_FORMAT_MP3_CBR;
    return !format.empty() && !r.out.empty();
}

bool resolveTracks(const RipRequest& r, std::vector<uint32_t>& tracks)
{
    bool all = false;
    if (!parseTracks(r.tracks, tracks, all)) {
        std::fprintf(stderr, "vellora-cli: \"%s\" names no tracks (use all, or numbers such as 1,3-5)\n",
            r.tracks.c_str());
        return false;
    }
    DiscToc* toc = VLRDLL_GetTOC(r.drive);
    if (!toc) {
        std::fprintf(stderr, "vellora-cli: drive %c: holds no readable disc\n", r.drive);
        return false;
    }
    const uint32_t first = VLRDLL_TOC_GetFirstTrack(toc), last = VLRDLL_TOC_GetLastTrack(toc);
    TrackInfo info;
    if (all)
        for (uint32_t t = first; t <= last; ++t)
            if (VLRDLL_TOC_GetTrackInfo(toc, t, &info) && info.IsAudio)
                tracks.push_back(t);
    bool ok = !tracks.empty();
    if (!ok)
        std::fprintf(stderr, "vellora-cli: the disc in drive %c: has no audio track\n", r.drive);
    for (uint32_t t : tracks) {
        if (!VLRDLL_TOC_GetTrackInfo(toc, t, &info)) {
            std::fprintf(stderr, "vellora-cli: the disc has no track %u (tracks %u-%u)\n", t, first, last);
            ok = false;
        } else if (!info.IsAudio) {
            std::fprintf(stderr, "vellora-cli: track %u is a data track\n", t);
            ok = false;
        }
    }
    if (ok && r.hiddenTrack) {
        if (VLRDLL_TOC_GetHiddenAudioSectors(toc) > 0)
            tracks.insert(tracks.begin(), 0);
        else
            std::fprintf(stderr, "vellora-cli: the disc has no hidden audio before track 1\n");
    }
    VLRDLL_FreeTOC(toc);
    return ok;
}

} // namespace cli
