#pragma once
#include <memory>

#include "platform/code_page.h"

namespace kolvane::platform {

// Code page 950 as the platform's own table converts it (with its user-defined ranges and its
// best-fit mappings), from tables generated at build time.
std::unique_ptr<CodePage> MakeCp950CodePage();

}  // namespace kolvane::platform
