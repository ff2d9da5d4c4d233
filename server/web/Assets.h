// The pages' stylesheet and icon, built into the server (no files to find
// at run time besides the font).
#pragma once

#include <string_view>

namespace server::web {

extern const std::string_view kStylesheet;
extern const std::string_view kIconSvg;

}  // namespace server::web
