// File names of ripped tracks from a template such as "%A/%D/%N %T": %A artist, %D album (disc) title,
// %N the track number in two digits, %T the track title, %Y the year, %% a percent sign; '/' starts a
// sub-folder. Every part is made from outside text through the one safe-name rule, so the result always
// stays inside the output folder, whatever the titles hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vlr {

struct NameFields {
    std::string artist; // the album's artist (a track's own artist on compilations is for tags)
    std::string album;
    std::string title;
    std::string year;
    int track = 0;
};

// False, with the reason, for an unknown %-code, a lone % at the end, or a template with no file name.
bool checkNameTemplate(std::string_view pattern, std::string& error);

// The folders and the file name (extension appended) the template gives for a track; never empty, never
// "." or "..". An empty template, or one checkNameTemplate refuses, gives the usual "NN Title" name
// ("Track NN" without a title). Unknown artist and album read "Unknown Artist" and "Unknown Album"; a
// folder part that comes out empty is left out.
std::vector<std::string> expandNameTemplate(
    std::string_view pattern, const NameFields& fields, std::string_view extension);

// The components joined with '/'.
std::string joinComponents(const std::vector<std::string>& components);

} // namespace vlr
