// The disc id through libdiscid.
#include "meta/musicbrainz_toc.h"

#include <discid/discid.h>

#include <algorithm>
#include <memory>

namespace vlr::meta {

namespace {

struct DiscIdFree {
    void operator()(DiscId* d) const { discid_free(d); }
};

} // namespace

bool musicBrainzDiscId(int first, int last, const int offsets[100], std::string& id, std::string& error)
{
    std::unique_ptr<DiscId, DiscIdFree> d(discid_new());
    // discid_put takes a writable array though it only reads it.
    int table[100];
    std::copy(offsets, offsets + 100, table);
    if (!d || !discid_put(d.get(), first, last, table)) {
        error = std::string("libdiscid refused the table: ")
            + (d ? discid_get_error_msg(d.get()) : "no memory");
        return false;
    }
    id = discid_get_id(d.get());
    return true;
}

} // namespace vlr::meta
