/*
 * Expands a track-name template. parts splits it at slashes, expand replaces the % codes within
 * one part, and each part then goes through safeFileName, so no field text can add a separator.
 * checkNameTemplate runs first, and an empty or refused template falls back to defaultName. Folder
 * parts that come out empty are dropped, and the last part always yields a file name that carries
 * the extension.
 */
#include "common/name_template.h"

#include "common/safe_file_name.h"

#include <cstdio>

namespace vlr {

namespace {

std::string twoDigits(int track)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d", track);
    return text;
}

// The pattern split at '/' (and '\', which no template means as part of a name).
std::vector<std::string_view> parts(std::string_view pattern)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    // The loop runs to i == size so that the last part is pushed too: "a//b" gives "a", "", "b",
    // and "a/" ends with an empty part.
    for (size_t i = 0; i <= pattern.size(); ++i)
        if (i == pattern.size() || pattern[i] == '/' || pattern[i] == '\\') {
            out.push_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

std::string expand(std::string_view part, const NameFields& f)
{
    std::string out;
    for (size_t i = 0; i < part.size(); ++i) {
        // A lone % at the very end is copied as it stands.
        if (part[i] != '%' || i + 1 >= part.size()) {
            out += part[i];
            continue;
        }
        switch (part[++i]) {
        case 'A':
            out += f.artist.empty() ? "Unknown Artist" : f.artist;
            break;
        case 'D':
            out += f.album.empty() ? "Unknown Album" : f.album;
            break;
        case 'N':
            out += twoDigits(f.track);
            break;
        case 'T':
            out += f.title.empty() ? "Track " + twoDigits(f.track) : f.title;
            break;
        case 'Y':
            out += f.year;
            break;
        // %% lands here and yields a single '%'; unknown codes would too, but checkNameTemplate
        // refuses them before expand runs.
        default:
            out += '%';
            break;
        }
    }
    return out;
}

std::string defaultName(const NameFields& f, std::string_view extension)
{
    // Leaves room for the "NN " prefix (3 bytes) and the extension, so the whole name stays within
    // kMaxFileNameBytes; with ".flac" the title is cut to 247 bytes.
    const std::string title = safeFileName(f.title, kMaxFileNameBytes - 3 - extension.size());
    return (title.empty() ? "Track " + twoDigits(f.track) : twoDigits(f.track) + " " + title)
        + std::string(extension);
}

} // namespace

bool checkNameTemplate(std::string_view pattern, std::string& error)
{
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        if (i + 1 >= pattern.size()) {
            error = "a % at the end of the name template stands for nothing";
            return false;
        }
        const char code = pattern[++i];
        if (std::string_view("ADNTY%").find(code) == std::string_view::npos) {
            error = std::string("%") + code + " is not a name-template code (use %A %D %N %T %Y %%)";
            return false;
        }
    }
    const std::vector<std::string_view> p = parts(pattern);
    // parts always returns at least one part, so back() is valid. A last part that is empty or
    // holds only dots and blanks is refused, for example "%A/" or "%A/..", since safeFileName
    // would drop all of it.
    if (p.back().find_first_not_of(" .") == std::string_view::npos) {
        error = "the name template ends without a file name";
        return false;
    }
    return true;
}

std::vector<std::string> expandNameTemplate(
    std::string_view pattern, const NameFields& fields, std::string_view extension)
{
    std::string ignored;
    if (pattern.empty() || !checkNameTemplate(pattern, ignored))
        return { defaultName(fields, extension) };
    const std::vector<std::string_view> p = parts(pattern);
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (std::string folder = safeFileName(expand(p[i], fields)); !folder.empty())
            out.push_back(std::move(folder));
    // The cut leaves room for the extension appended below.
    std::string name = safeFileName(expand(p.back(), fields), kMaxFileNameBytes - extension.size());
    if (name.empty())
        name = "Track " + twoDigits(fields.track);
    out.push_back(name + std::string(extension));
    return out;
}

std::string joinComponents(const std::vector<std::string>& components)
{
    std::string out;
    for (const std::string& c : components)
        out += (out.empty() ? "" : "/") + c;
    return out;
}

} // namespace vlr
