// What zel5-ctl asks of the plug-in in the block's extension when a stream
// announces itself: the conversion quality and the mix format, chosen from
// the options, the provider's rates and the announced stream's format; and
// the announce hook that writes it, with the start, before the answer.
// The choices are plain functions of their arguments; they allocate
// nothing beyond their results and run on any thread, the endpoint's
// window thread among them.
#pragma once

#include <cstdint>
#include <optional>

#include "ctl/encoder_library.h"
#include "ctl/record_options.h"
#include "link/controller_endpoint.h"
#include "zel5/control_protocol.h"

namespace zel5::ctl {

// The rate among those the provider takes, within the mix rates a
// controller may ask for, nearest to wanted; a tie goes to the higher rate,
// which keeps more of the sound. wanted itself, brought into the mix
// rates, when the provider takes none of them.
std::uint32_t NearestRate(std::uint32_t wanted, const ProviderRates& rates);

// The mix format's rate: --rate, or the announced stream's rate as the
// provider takes it (any rate when its rates are unknown).
std::uint32_t MixRate(const RecordOptions& options, const std::optional<ProviderRates>& rates,
                      const WAVEFORMATEX& announced);

// The extension as zel5-ctl writes it before it answers an announcement:
// the marker, the quality and mix-format requests, the mix rate and
// channels (--channels, else stereo); the plug-in's answer fields zero.
ControlExtension ConnectRequest(const RecordOptions& options,
                                const std::optional<ProviderRates>& rates,
                                const WAVEFORMATEX& announced);

// The hook for zel5-ctl's endpoint, run on its window thread: into a block
// that holds linkId (so it is filled) and is Idle, the request for the
// announced stream and then the start command, last. The connect then
// takes the start, and the take begins with the plug-in's first buffer. A
// block not yet filled, or no longer Idle (the link taken back, or
// published on), is left alone. options must outlive the hook.
controller::AnnounceHook StartInsideTheConnect(const RecordOptions& options,
                                               std::optional<ProviderRates> rates,
                                               std::int32_t linkId);

}  // namespace zel5::ctl
