/*
 * Works only on the records it is given, with no state of its own: the link reads the controller's
 * marker and mix-format request at connect, writes the plug-in's answer into its own copy of the
 * extension, and at each start merges that answer with the block as freshly read. Requests fall
 * into two groups, those honoured and those refused.
 */
#include "control/control_extension.h"

#include "mixer/mix_format.h"

namespace zel5 {
namespace {

std::uint32_t UnknownBits(const ControlExtension& extension) {
  // Any request bit outside the known set: requests 0x7 leaves 0x4.
  return extension.requests & ~std::uint32_t{ZEL5_REQUEST_KNOWN};
}

}  // namespace

bool OptedIn(const ControlExtension& extension) {
  return extension.magic == ZEL5_EXTENSION_MAGIC && extension.version >= 1;
}

std::optional<WAVEFORMATEX> RequestedMixFormat(const ControlExtension& extension) {
  if ((extension.requests & ZEL5_REQUEST_MIX_FORMAT) == 0 ||
      extension.mixRate < ZEL5_MIX_RATE_LOWEST || extension.mixRate > ZEL5_MIX_RATE_HIGHEST ||
      (extension.mixChannels != 1 && extension.mixChannels != 2)) {
    return std::nullopt;
  }
  return MixFormatOf(extension.mixRate, static_cast<std::uint16_t>(extension.mixChannels));
}

void AnswerConnect(ControlExtension& answer, bool mixFormatGranted, const WAVEFORMATEX& mixFormat) {
  answer.pluginVersion = ZEL5_EXTENSION_VERSION;
  answer.granted = 0;
  // Refusals restart from this block's unknown bits, so a repeated connect answer does not pile up
  // old ones.
  answer.refused = UnknownBits(answer);
  if ((answer.requests & ZEL5_REQUEST_MIX_FORMAT) != 0) {
    (mixFormatGranted ? answer.granted : answer.refused) |= ZEL5_REQUEST_MIX_FORMAT;
  }
  answer.mixFormat = mixFormat;
}

ConverterOptions AnswerStart(ControlExtension& answer, const ControlExtension& fresh) {
  ConverterOptions conversion;
  // Dropped first, so a start without the request, or from a block no longer opted in, keeps no
  // earlier grant and gets default conversion.
  answer.granted &= ~std::uint32_t{ZEL5_REQUEST_HIGH_QUALITY};
  if (!OptedIn(fresh)) {
    return conversion;
  }
  // Only grows: bits refused at connect stay refused.
  answer.refused |= UnknownBits(fresh);
  if ((fresh.requests & ZEL5_REQUEST_HIGH_QUALITY) != 0) {
    answer.granted |= ZEL5_REQUEST_HIGH_QUALITY;
    conversion.quality = ConversionQuality::kHigh;
  }
  return conversion;
}

}  // namespace zel5
