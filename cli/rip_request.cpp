/*
 * Turns rip's command line into a RipRequest and the disc's tracks into a checked list.
 * parseRipRequest takes the drive and the track text as the first two words, then flags and valued
 * options in any order, checks each value, then checks combinations and maps the formats to engine
 * codes. resolveTracks, used after it, parses the kept track text, reads the disc's table of
 * contents and refuses tracks the disc lacks or that hold data.
 */
#include "rip_request.h"

#include "common/name_template.h"

#include "engine_link.h"
#include "rip_verified.h"
#include "verbs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace cli {

namespace {

// Accepts one to three decimal digits, leading zeros allowed, so "007" is 7; value is written
// before the range check, and a number outside low..high returns false.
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
    // Each pass reads one comma-separated item; after the last one at passes the end and the loop
    // stops. An empty item, as in "1,,3" or a trailing comma, fails the number check.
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
    return extensionOf(format);
}

// WAV is also the answer for any code not listed.
const char* RipRequest::extensionOf(int32_t format)
{
    switch (format) {
    case VLR_DISC_FORMAT_MP3_CBR:
    case VLR_DISC_FORMAT_MP3_VBR:
        return ".mp3";
    case VLR_DISC_FORMAT_FLAC:
        return ".flac";
    case VLR_DISC_FORMAT_OPUS:
        return ".opus";
    case VLR_DISC_FORMAT_VORBIS:
        return ".ogg";
    case VLR_DISC_FORMAT_WAVPACK:
        return ".wv";
    }
    return ".wav";
}

bool parseRipRequest(int argc, char** argv, RipRequest& r, std::string& why)
{
    why.clear();
    // Fewer than the two positional words returns false with why empty.
    if (argc < 2)
        return false;
    // A result of 0 means no letter; the assignment inside the test keeps the letter on success.
    if (!(r.drive = parseDriveLetter(argv[0]))) {
        why = "\"" + std::string(argv[0]) + "\" is no drive letter (D, d or D:)";
        return false;
    }
    // The track text is kept as given and parsed later by resolveTracks, which also needs the
    // disc.
    r.tracks = argv[1];
    std::vector<std::string> formats; // as given, first the one the log and cue sheet name
    // Each flag maps to the bool member it sets; giving one twice is harmless.
    const std::pair<const char*, bool RipRequest::*> flags[] = { { "--overwrite", &RipRequest::overwrite },
        { "--replaygain", &RipRequest::replayGain }, { "--offline", &RipRequest::offline },
        { "--id3v1", &RipRequest::id3v1 }, { "--htoa", &RipRequest::hiddenTrack },
        { "--eject", &RipRequest::eject }, { "--quiet", &RipRequest::quiet }, { "--json", &RipRequest::json },
        { "--keep-going", &RipRequest::keepGoing }, { "--skip-existing", &RipRequest::skipExisting } };
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        bool flag = false;
        for (const auto& [name, member] : flags)
            if (option == name)
                flag = r.*member = true;
        if (flag)
            continue;
        // Every option here takes the next word as its value, whatever that word looks like.
        static const char* const kValued[] = { "--format", "--out", "--bitrate", "--vbr", "--flac-level",
            "--opus-bitrate", "--vorbis-quality", "--wavpack-level", "--mode", "--offset", "--jobs", "--name",
            "--release", "--speed", "--id3", "--email" };
        if (std::find_if(std::begin(kValued), std::end(kValued), [&](const char* v) { return option == v; })
            == std::end(kValued)) {
            why = "unknown option \"" + option + "\"";
            return false;
        }
        if (i + 1 >= argc) {
            why = option + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        // bad builds the message from the option, its value and what it takes, and returns false
        // so a branch can return it directly.
        auto bad = [&](const char* takes) {
            why = option + " " + value + ": " + takes;
            return false;
        };
        int jobs = 0;
        if (option == "--format") {
            // One format, or several written from the one read: flac,opus.
            formats.clear();
            for (size_t at = 0; at <= value.size();) {
                const size_t comma = std::min(value.find(',', at), value.size());
                const std::string name = value.substr(at, comma - at);
                if (name != "wav" && name != "mp3" && name != "flac" && name != "opus" && name != "vorbis"
                    && name != "wavpack")
                    return bad("takes wav, mp3, flac, opus, vorbis or wavpack, or several of them such as "
                               "flac,opus");
                if (std::find(formats.begin(), formats.end(), name) != formats.end())
                    return bad(("names " + name + " twice").c_str());
                formats.push_back(name);
                at = comma + 1;
            }
        } else if (option == "--out") {
            if (value.empty())
                return bad("names no folder");
            r.out = value;
        } else if (option == "--bitrate") {
            if (!parseBitRate(value, r.bitRate))
                return bad("takes 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 or 320");
        } else if (option == "--vbr") {
            if (!parseNumber(value, 0, 9, r.vbr))
                return bad("takes a preset from 0 to 9");
        } else if (option == "--flac-level") {
            if (!parseNumber(value, 0, 8, r.flacLevel))
                return bad("takes a level from 0 to 8");
        } else if (option == "--opus-bitrate") {
            if (!parseNumber(value, 6, 512, r.opusBitRate))
                return bad("takes a bit rate from 6 to 512 kbit/s");
        } else if (option == "--vorbis-quality") {
            if (!parseNumber(value, 0, 10, r.vorbisQuality))
                return bad("takes a quality from 0 to 10");
        } else if (option == "--wavpack-level") {
            if (!parseNumber(value, 0, 3, r.wavpackLevel))
                return bad("takes a level from 0 to 3");
        } else if (option == "--mode") {
            if (!isReadMode(value))
                return bad("takes burst, secure or verify");
            r.mode = value;
        } else if (option == "--offset") {
            if (!parseOffset(value, r.offset))
                return bad("takes samples from -2939 to 2939");
            r.offsetGiven = true;
        } else if (option == "--jobs") {
            if (!parseNumber(value, 1, 64, jobs))
                return bad("takes a number from 1 to 64");
            r.jobs = static_cast<unsigned>(jobs);
        } else if (option == "--name") {
            if (std::string reason; !vlr::checkNameTemplate(value, reason))
                return bad(reason.c_str());
            r.nameTemplate = value;
        } else if (option == "--release") {
            if (!parseNumber(value, 1, 999, r.release))
                return bad("takes a number from 1");
        } else if (option == "--speed") {
            // "max" is kept as speed 0; any other value must be 1 to 99.
            if (value != "max" && !parseNumber(value, 1, 99, r.speed))
                return bad("takes 1 to 99, or max");
            r.speed = value == "max" ? 0 : r.speed;
        } else if (option == "--id3") {
            if (value != "2.3" && value != "2.4")
                return bad("takes 2.3 or 2.4");
            r.id3v24 = value == "2.4";
        } else if (option == "--email") {
            r.email = value; // checked by the engine when it is applied
        }
    }
    // asked tells whether a format appears anywhere in the list, first or not.
    const auto asked
        = [&](const char* name) { return std::find(formats.begin(), formats.end(), name) != formats.end(); };
    // Missing --format or --out is refused only after every option is read, so their place on the
    // line does not matter.
    if (formats.empty()) {
        why = "--format is missing (wav, mp3, flac, opus, vorbis or wavpack)";
        return false;
    }
    if (r.out.empty()) {
        why = "--out is missing (the folder for the files)";
        return false;
    }
    // Each format takes its own quality option only.
    if (r.vbr >= 0 && !asked("mp3")) {
        why = "--vbr is for --format mp3";
        return false;
    }
    // A negative quality value counts as not given in these checks, and a non-zero bitRate as a
    // chosen CBR rate, which a VBR preset excludes.
    if (r.vbr >= 0 && r.bitRate) {
        why = "--vbr and --bitrate exclude each other";
        return false;
    }
    if (r.flacLevel >= 0 && !asked("flac")) {
        why = "--flac-level is for --format flac";
        return false;
    }
    if (r.opusBitRate >= 0 && !asked("opus")) {
        why = "--opus-bitrate is for --format opus";
        return false;
    }
    if (r.vorbisQuality >= 0 && !asked("vorbis")) {
        why = "--vorbis-quality is for --format vorbis";
        return false;
    }
    if (r.wavpackLevel >= 0 && !asked("wavpack")) {
        why = "--wavpack-level is for --format wavpack";
        return false;
    }
    if (r.skipExisting && r.replayGain) {
        why = "--replaygain measures the album as a whole; it cannot leave tracks out (--skip-existing)";
        return false;
    }
    if (r.json && r.replayGain) {
        why = "--json reports a verified rip; --replaygain makes a plain one";
        return false;
    }
    if (r.replayGain && (!r.mode.empty() || r.offsetGiven)) {
        why = "--replaygain is measured by the plain rip only, without --mode and --offset";
        return false;
    }
    const auto code = [&](const std::string& format) {
        // The mp3 code depends on --vbr, so every mp3 entry becomes VBR when a preset was given
        // and CBR otherwise; WAV ends the chain.
        return format == "flac"   ? VLR_DISC_FORMAT_FLAC
            : format == "opus"    ? VLR_DISC_FORMAT_OPUS
            : format == "vorbis"  ? VLR_DISC_FORMAT_VORBIS
            : format == "wavpack" ? VLR_DISC_FORMAT_WAVPACK
            : format != "mp3"     ? VLR_DISC_FORMAT_WAV
            : r.vbr >= 0          ? VLR_DISC_FORMAT_MP3_VBR
                                  : VLR_DISC_FORMAT_MP3_CBR;
    };
    // The first format named is the main one; the rest go to alsoFormats in the order given.
    r.format = code(formats.front());
    r.alsoFormats.clear();
    for (size_t i = 1; i < formats.size(); ++i)
        r.alsoFormats.push_back(code(formats[i]));
    return true;
}

bool resolveTracks(const RipRequest& r, std::vector<uint32_t>& tracks)
{
    bool all = false;
    if (!parseTracks(r.tracks, tracks, all)) {
        std::fprintf(stderr, "vellora-cli: \"%s\" names no tracks (use all, or numbers such as 1,3-5)\n",
            r.tracks.c_str());
        return false;
    }
    // Checks the letter against the engine's drive list before reading the disc, so a wrong letter
    // gets its own message.
    if (!driveExists(r.drive))
        return false;
    DiscToc* toc = VLRDLL_GetTOC(r.drive);
    if (!toc) {
        std::fprintf(stderr, "vellora-cli: drive %c: holds no readable disc\n", r.drive);
        return false;
    }
    const uint32_t first = VLRDLL_TOC_GetFirstTrack(toc), last = VLRDLL_TOC_GetLastTrack(toc);
    TrackInfo info;
    // "all" takes every audio track from first to last, skipping data tracks and numbers the table
    // of contents gives no information for.
    if (all)
        for (uint32_t t = first; t <= last; ++t)
            if (VLRDLL_TOC_GetTrackInfo(toc, t, &info) && info.IsAudio)
                tracks.push_back(t);
    // Only "all" can leave the list empty here, since parseTracks refuses an empty list, so this
    // message means a disc without audio tracks.
    bool ok = !tracks.empty();
    if (!ok)
        std::fprintf(stderr, "vellora-cli: the disc in drive %c: has no audio track\n", r.drive);
    // Every listed track is checked and each problem reported, rather than stopping at the first;
    // with "all" the checks pass by construction.
    for (uint32_t t : tracks) {
        if (!VLRDLL_TOC_GetTrackInfo(toc, t, &info)) {
            std::fprintf(stderr, "vellora-cli: the disc has no track %u (tracks %u-%u)\n", t, first, last);
            ok = false;
        } else if (!info.IsAudio) {
            std::fprintf(stderr, "vellora-cli: track %u is a data track\n", t);
            ok = false;
        }
    }
    // Track 0, the hidden audio, goes first when asked for and present; when it is absent that is
    // only a notice and ok is left as it was.
    if (ok && r.hiddenTrack) {
        if (VLRDLL_TOC_GetHiddenAudioSectors(toc) > 0)
            tracks.insert(tracks.begin(), 0);
        else
            std::fprintf(stderr, "vellora-cli: the disc has no hidden audio before track 1\n");
    }
    // The table of contents is freed on every path once it was read.
    VLRDLL_FreeTOC(toc);
    return ok;
}

} // namespace cli
