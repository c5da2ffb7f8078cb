// vellora-discgen: disc images with known contents for scripts and benches, and the demo disc.
#include "demo.h"
#include "discgen.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: vellora-discgen --out DIR --name NAME [--toc] [--motorola] [--multi-file]\n"
                      "                      [--wav|--flac] [--index0-in-previous] [--catalog N]\n"
                      "                      [--title T] [--performer P] TRACK...\n"
                      "       vellora-discgen --demo DIR\n"
                      "TRACK: KIND:SECTORS[:pregap=N][:gap=N], KIND audio, data (Mode 1) or mode2;\n"
                      "       pregap = INDEX 00 sectors held in the bin, gap = PREGAP sectors not held;\n"
                      "       further :tone or :silence (the sound), :isrc=CODE, :title=T, :performer=P.\n";

int usage(const std::string& why)
{
    std::fprintf(stderr, "vellora-discgen: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// Accepts one to nine decimal digits only, so stoul cannot throw and the value fits in uint32_t
// (at most 999999999); a sign, a space or an empty string fails.
bool number(const std::string& text, uint32_t& out)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = static_cast<uint32_t>(std::stoul(text));
    return true;
}

// Splits on every colon, so "audio:300:pregap=2:tone" gives four parts: the kind, the sector
// count, then options applied in order, a repeated option overwriting the earlier one. Any unknown
// part refuses the whole track, and fields no part names keep their TrackSpec defaults.
bool parseTrack(const std::string& arg, discgen::TrackSpec& spec)
{
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t colon = arg.find(':', start);
        // When no colon remains, colon - start wraps to a huge count and substr takes the rest of
        // the string; an empty argument still yields one empty part.
        parts.push_back(arg.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // A bare kind such as "audio" has no sector count.
    if (parts.size() < 2)
        return false;
    if (parts[0] == "audio")
        spec.kind = discgen::Kind::Audio;
    else if (parts[0] == "data" || parts[0] == "mode1")
        spec.kind = discgen::Kind::Mode1;
    else if (parts[0] == "mode2")
        spec.kind = discgen::Kind::Mode2;
    else
        return false;
    if (!number(parts[1], spec.sectors) || spec.sectors == 0)
        return false;
    for (size_t i = 2; i < parts.size(); ++i) {
        // An empty value such as "pregap=" fails number(); isrc, title and performer are taken as
        // given, even empty, and cannot hold a colon since colons split the argument.
        if (parts[i].starts_with("pregap=")) {
            if (!number(parts[i].substr(7), spec.pregap))
                return false;
        } else if (parts[i].starts_with("gap=")) {
            if (!number(parts[i].substr(4), spec.gap))
                return false;
        } else if (parts[i] == "tone" || parts[i] == "silence") {
            spec.sound = parts[i] == "tone" ? discgen::Sound::Tone : discgen::Sound::Silence;
        } else if (parts[i].starts_with("isrc=")) {
            spec.isrc = parts[i].substr(5);
        } else if (parts[i].starts_with("title=")) {
            spec.title = parts[i].substr(6);
        } else if (parts[i].starts_with("performer=")) {
            spec.performer = parts[i].substr(10);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

// Parses all arguments in one pass, then writes either the demo disc or the described image and
// prints the written sheet paths and the layout; exit code 0 on success or help, 2 on a usage
// error, 1 when writing throws.
int main(int argc, char** argv)
{
    std::string out, name, demo;
    discgen::Options options;
    std::vector<discgen::TrackSpec> tracks;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value option is only recognised when a value follows, so a trailing "--out" lands in
        // the unknown-option branch.
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue)
            out = argv[++i];
        else if (arg == "--name" && hasValue)
            name = argv[++i];
        else if (arg == "--demo" && hasValue)
            demo = argv[++i];
        else if (arg == "--toc")
            options.toc = true;
        else if (arg == "--motorola")
            options.motorola = true;
        else if (arg == "--multi-file")
            options.multiFile = true;
        else if (arg == "--wav")
            options.container = discgen::Container::Wave;
        else if (arg == "--flac")
            options.container = discgen::Container::Flac;
        else if (arg == "--catalog" && hasValue)
            options.catalog = argv[++i];
        else if (arg == "--title" && hasValue)
            options.title = argv[++i];
        else if (arg == "--performer" && hasValue)
            options.performer = argv[++i];
        else if (arg == "--index0-in-previous")
            options.pregapInPreviousFile = true;
        else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!arg.starts_with("-")) {
            discgen::TrackSpec spec;
            if (!parseTrack(arg, spec))
                return usage("bad track \"" + arg + "\"");
            tracks.push_back(spec);
        } else {
            return usage("unknown or incomplete option \"" + arg + "\"");
        }
    }
    try {
        if (!demo.empty()) {
            // Only --out and tracks are refused here; --name and the image options are ignored
            // with --demo.
            if (!out.empty() || !tracks.empty())
                return usage("--demo takes no other arguments");
            const auto disc = discgen::writeDemoDisc(demo);
            std::printf(
                "cue: %s\ncddb: %s\ndiscid: %08x\n", disc.cue.c_str(), disc.cddbEntry.c_str(), disc.discId);
            return 0;
        }
        if (out.empty() || name.empty() || tracks.empty())
            return usage("--out, --name and at least one TRACK are needed");
        if (name.find('/') != std::string::npos)
            return usage("NAME must not contain a folder");
        const auto image = discgen::writeImage(out, name, tracks, options);
        std::printf("cue: %s\n", image.cue.c_str());
        if (!image.toc.empty())
            std::printf("toc: %s\n", image.toc.c_str());
        // Track starts are printed 1-based, and the disc id is computed from the same starts and
        // leadout.
        for (size_t t = 0; t < image.trackStart.size(); ++t)
            std::printf("track %zu: %u\n", t + 1, image.trackStart[t]);
        std::printf("leadout: %u\ndiscid: %08x\n", image.leadout,
            discgen::freedbDiscId(image.trackStart, image.leadout));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vellora-discgen: %s\n", e.what());
        return 1;
    }
}
