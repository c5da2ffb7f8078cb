// Placeholder until the image reader lands.
#include "../src/disc_source.h"

namespace tavik {
std::unique_ptr<DiscSource> openImage(const std::string& path, std::string& error)
{
    error = "disc images are not supported yet: " + path;
    return nullptr;
}
} // namespace tavik
