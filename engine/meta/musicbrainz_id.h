// The MusicBrainz disc id of a disc's audio session, and the freedb id of the whole disc.
#pragma once

#include "meta/metadata_provider.h"

#include <string>

namespace vlr::meta {

struct DiscIds {
    std::string musicBrainz; // 28 characters
    std::string toc; // "first last leadout offset..." for the fuzzy ?toc= lookup, blanks as '+'
    std::string freedb; // 8 lower-case hex digits, over every track and the true lead-out
};

// False with the reason when the table does not make a disc.
bool discIdsFor(const DiscQuery& disc, DiscIds& ids, std::string& error);

} // namespace vlr::meta
