// The settings of tags and file names, one value each in the settings store:
//   "Email"        text: the user's own address, sent in the CDDB greeting; empty: no CDDB server lookups
//   "ID3Version"   number: 3 (ID3v2.3, the default) or 4 (ID3v2.4)
//   "CoverArt"     number: 1 (the default) puts the front cover into files, 0 leaves it out
//   "NameTemplate" text: how ripped files are named, e.g. "%A/%D/%N %T"; empty: the usual "Title.ext"
//   "ID3v1"        number: 1 adds an ID3v1 tag to MP3 files beside the ID3v2 one; 0 (the default) does not
#pragma once

#include <QString>

#include <cstdint>

struct TagSettings {
    QString email;
    int id3Version = 3;
    bool coverArt = true;
    QString nameTemplate;
    bool id3v1 = false;

    // The VLR_TAG_ flags of the tag exports.
    uint32_t TagFlags() const;
};

inline constexpr const char* kEmailValue = "Email";
inline constexpr const char* kId3VersionValue = "ID3Version";
inline constexpr const char* kCoverArtValue = "CoverArt";
inline constexpr const char* kNameTemplateValue = "NameTemplate";
inline constexpr const char* kId3v1Value = "ID3v1";

// What the store holds, defaults for what it lacks.
TagSettings ReadTagSettings();
// Saves all five; raises ERegistryException when the store does not take them.
void WriteTagSettings(const TagSettings& settings);
// Hands the e-mail address and the cover choice to the engine's metadata lookups (no cover in files:
// none fetched either). False when the engine refuses the address.
bool ApplyTagSettings(const TagSettings& settings);
