// What a VLR_DISC handle holds, for the exports of other parts that take one (a verified rip's titles).
#pragma once

#include "meta/disc_record.h"
#include "vlr_dll.h"

#include <string>

struct VLR_DISC {
    vlr::meta::DiscRecord record;
    std::string text; // the last text handed out
};
