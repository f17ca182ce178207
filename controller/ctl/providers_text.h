// What "zel5-ctl providers" prints: one line per provider under a heading.
#pragma once

#include <string>
#include <vector>

#include "ctl/encoder_library.h"

namespace zel5::ctl {

// Columns id, name, extension and setting ("level 0 to 8, default 5",
// "none"); "?" where the library has no DescribeProvider, with a closing
// note that says so.
std::string ProvidersText(const std::vector<ProviderFacts>& providers);

}  // namespace zel5::ctl
