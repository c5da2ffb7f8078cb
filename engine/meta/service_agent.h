// How the program names itself to the web services.
#pragma once

#include <string>

namespace vlr {

// "Vellora/<version> ( <home page> )", as the metadata and verification services ask of a client.
std::string serviceUserAgent();

} // namespace vlr
