// How a server lookup ended, for callers that tell the user more than found or not found.
#pragma once

#include "quenby.h"

namespace quenby {

enum class LookupOutcome : int32_t {
    Found = QUENBY_LOOKUP_FOUND,
    NotFound = QUENBY_LOOKUP_NOT_FOUND,
    Unreachable = QUENBY_LOOKUP_UNREACHABLE,
    Refused = QUENBY_LOOKUP_REFUSED,
    NoServer = QUENBY_LOOKUP_NO_SERVER,
    NoDisc = QUENBY_LOOKUP_NO_DISC,
};

// Records the outcome where the caller asked for it (null: nobody asked).
inline void noteOutcome(LookupOutcome* outcome, LookupOutcome what)
{
    if (outcome)
        *outcome = what;
}

} // namespace quenby
