// A tag set with every field filled: texts beyond Latin-1, a cover, ReplayGain values that survive their
// text form exactly.
#pragma once

#include "tag_fixtures.h"
#include "tags/tag_set.h"

namespace tags_test {

inline vlr::TagSet fullSet()
{
    vlr::TagSet t;
    t.album = "Œuvres complètes — 東京";
    t.albumArtist = "Various Artists";
    t.title = "Ça plane pour moi";
    t.artist = "Плоский / Артист";
    t.trackNumber = 3;
    t.trackTotal = 12;
    t.discNumber = 2;
    t.discTotal = 2;
    t.year = "1997-05-12";
    t.genre = "Synthpop";
    t.isrc = "GBAYE9700123";
    t.catalog = "0724384960650";
    t.catalogNumber = "CDV 2345";
    t.mbReleaseId = "11111111-2222-3333-4444-555555555555";
    t.mbReleaseGroupId = "22222222-2222-3333-4444-555555555555";
    t.mbRecordingId = "33333333-2222-3333-4444-555555555555";
    t.mbTrackId = "44444444-2222-3333-4444-555555555555";
    t.mbAlbumArtistId = "89ad4ac3-39f7-470e-963a-56509c546377";
    t.mbDiscId = "lwHl8fGzJyLXQR33ug60E8jhf4k-";
    t.freedbId = "0f001d03";
    t.cover = tinyPng();
    t.coverMime = "image/png";
    t.trackGain = vlr::ReplayGain { -6.54, 0.987654 };
    t.albumGain = vlr::ReplayGain { -7.25, 1.0 };
    return t;
}

} // namespace tags_test
