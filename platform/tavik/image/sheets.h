// Sheet readers: each fills an ImagePlan or says why it cannot.
#pragma once

#include "image_plan.h"

#include <string>

namespace tavik::image {

// folder: where the sheet lives; bins named in it are relative to that.
bool parseCue(const std::string& text, const std::string& folder, ImagePlan& plan, std::string& error);
bool parseToc(const std::string& text, const std::string& folder, ImagePlan& plan, std::string& error);

} // namespace tavik::image
