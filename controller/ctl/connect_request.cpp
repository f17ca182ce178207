#include "ctl/connect_request.h"

#include <algorithm>
#include <utility>

namespace zel5::ctl {
namespace {

// A stereo mix, whatever stream links first: a mono stream that happens to
// come first does not turn the whole take mono.
constexpr std::uint16_t kDefaultChannels = 2;

std::uint32_t IntoMixRates(std::uint32_t rate) {
  return std::clamp<std::uint32_t>(rate, ZEL5_MIX_RATE_LOWEST, ZEL5_MIX_RATE_HIGHEST);
}

std::uint32_t Distance(std::uint32_t a, std::uint32_t b) {
  return a > b ? a - b : b - a;
}

}  // namespace

std::uint32_t NearestRate(std::uint32_t wanted, const ProviderRates& rates) {
  const std::uint32_t lowest = std::max<std::uint32_t>(rates.lowest, ZEL5_MIX_RATE_LOWEST);
  const std::uint32_t highest = std::min<std::uint32_t>(rates.highest, ZEL5_MIX_RATE_HIGHEST);
  if (rates.listed.empty()) {
    return lowest <= highest ? std::clamp(wanted, lowest, highest) : IntoMixRates(wanted);
  }
  std::optional<std::uint32_t> nearest;
  for (const std::uint32_t rate : rates.listed) {
    if (rate < lowest || rate > highest) {
      continue;
    }
    // Ascending, so an equal distance later is the higher rate.
    if (!nearest || Distance(rate, wanted) <= Distance(*nearest, wanted)) {
      nearest = rate;
    }
  }
  return nearest.value_or(IntoMixRates(wanted));
}

std::uint32_t MixRate(const RecordOptions& options, const std::optional<ProviderRates>& rates,
                      const WAVEFORMATEX& announced) {
  if (options.rate) {
    return *options.rate;
  }
  const std::uint32_t stream = IntoMixRates(announced.nSamplesPerSec);
  return rates ? NearestRate(stream, *rates) : stream;
}

ControlExtension ConnectRequest(const RecordOptions& options,
                                const std::optional<ProviderRates>& rates,
                                const WAVEFORMATEX& announced) {
  ControlExtension extension{};
  extension.magic = ZEL5_EXTENSION_MAGIC;
  extension.version = ZEL5_EXTENSION_VERSION;
  extension.requests = ZEL5_REQUEST_MIX_FORMAT;
  if (options.quality == Quality::kHigh) {
    extension.requests |= ZEL5_REQUEST_HIGH_QUALITY;
  }
  extension.mixRate = MixRate(options, rates, announced);
  extension.mixChannels = options.channels.value_or(kDefaultChannels);
  return extension;
}

controller::AnnounceHook StartInsideTheConnect(const RecordOptions& options,
                                               std::optional<ProviderRates> rates,
                                               std::int32_t linkId) {
  return [&options, rates = std::move(rates), linkId](const controller::Announcement& announcement,
                                                      controller::SharedBlock& block) {
    if (block.Load(&ControlBlock::linkId) != linkId ||
        block.Load(&ControlBlock::state) != ZEL5_STATE_IDLE) {
      return;
    }
    block.SetExtension(ConnectRequest(options, rates, announcement.record.format));
    block.Store(&ControlBlock::command, ZEL5_COMMAND_START);
  };
}

}  // namespace zel5::ctl
