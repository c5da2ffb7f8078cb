/*
 * Reads, saves and applies TagSettings; each field is one named value in the settings store.
 */
#include "TagSettings.h"

#include "Base.h"
#include "vlr_dll.h"

uint32_t TagSettings::TagFlags() const
{
    // For example, ID3v2.4 with no cover and ID3v1 on gives all three flags; the defaults give 0.
    return (id3Version == 4 ? uint32_t(VLR_TAG_ID3V24) : 0u) | (coverArt ? 0u : uint32_t(VLR_TAG_NO_COVER))
        | (id3v1 ? uint32_t(VLR_TAG_ID3V1) : 0u);
}

TagSettings ReadTagSettings()
{
    TagSettings s;
    ReadText(s.email, kEmailValue);
    int32_t number = 0;
    // A stored version other than 3 or 4 is ignored, and the default 3 is kept.
    if (ReadNumber(number, kId3VersionValue) && (number == 3 || number == 4))
        s.id3Version = number;
    if (ReadNumber(number, kCoverArtValue))
        s.coverArt = number != 0;
    ReadText(s.nameTemplate, kNameTemplateValue);
    if (ReadNumber(number, kId3v1Value))
        s.id3v1 = number != 0;
    return s;
}

void WriteTagSettings(const TagSettings& s)
{
    WriteText(s.email, kEmailValue);
    WriteNumber(s.id3Version, kId3VersionValue);
    WriteNumber(s.coverArt ? 1 : 0, kCoverArtValue);
    WriteText(s.nameTemplate, kNameTemplateValue);
    WriteNumber(s.id3v1 ? 1 : 0, kId3v1Value);
}

bool ApplyTagSettings(const TagSettings& s)
{
    VLRDLL_Meta_SetSetting("cover_art", s.coverArt ? "1" : "0");
    // Only the engine's answer to the address decides the result.
    return VLRDLL_Meta_SetSetting("email", s.email.toUtf8().constData()) != 0;
}
