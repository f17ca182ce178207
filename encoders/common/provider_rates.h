// How a provider of this project tells a controller the sample rates its
// encoders take, through the DescribeProviderRates export.
#pragma once

#include <cstdint>
#include <span>

#include "zel5/encoder_settings.h"

namespace zel5::encoders {

// Every rate from lowest to highest, or with listed rates only those
// (ascending, at most ZEL5_PROVIDER_RATES_LISTED, all within the range).
struct ProviderRateSet {
  std::uint32_t lowest;
  std::uint32_t highest;
  std::span<const std::uint32_t> listed;
};

// Whether the set holds rate.
bool HoldsRate(const ProviderRateSet& rates, std::uint32_t rate);

// Fills record from rates; non-zero for a null record, one whose size is not
// the record's, or more listed rates than it holds. Runs on any thread and
// allocates nothing.
std::int32_t FillProviderRates(const ProviderRateSet& rates, EncoderProviderRates* record);

}  // namespace zel5::encoders
