/*
 * Builds the name the program gives web services from the version and home page fixed at build
 * time.
 */
#include "meta/service_agent.h"

#include "build_settings.h"

namespace vlr {

std::string serviceUserAgent()
{
    return std::string("Vellora/") + VELLORA_VERSION_TEXT + " ( " + VELLORA_BUILD_HOMEPAGE_URL + " )";
}

} // namespace vlr
