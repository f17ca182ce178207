// What "zel5-ctl providers" prints: one line per provider under a heading.
#pragma once

#include <string>
#include <vector>

#include "ctl/encoder_library.h"

namespace zel5::ctl {

// The rates for people: "any" when they hold every mix rate a controller
// may ask for, "8000, 12000, 48000 Hz" when listed, else "1 to 655350 Hz".
std::string RatesText(const ProviderRates& rates);

// Columns id, name, extension, setting ("level 0 to 8, default 5", "none")
// and rates; "?" where the library has no DescribeProvider or no
// DescribeProviderRates, with a closing note for each that says so.
std::string ProvidersText(const std::vector<ProviderFacts>& providers);

}  // namespace zel5::ctl
