/*
 * Holds one initialised converter and one output buffer of the size Init asked for. Each block is
 * converted into that buffer and returned as a span over the bytes written.
 */
#include "zel5-convert/pcm_stage.h"

#include <stdexcept>
#include <string>

#include "zel5-convert/initialised_converter.h"

namespace zel5::tools {

// Members are initialised in declaration order, and bufferBytes_ is declared first, so
// MakeInitialisedConverter sets it before buffer_ is allocated with that size.
PcmStage::PcmStage(const WAVEFORMATEX& input, const WAVEFORMATEX& output,
                   const ConverterOptions& options)
    : converter_(MakeInitialisedConverter(input, output, bufferBytes_, options)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes_)) {}

std::span<const std::uint8_t> PcmStage::Process(SampleBlock block) {
  std::uint32_t written = 0;
  // The buffer is reused, so the returned span is only valid until the next call to Process.
  if (converter_->ConvertSamples(block, buffer_.get(), bufferBytes_, &written) != S_OK) {
    throw std::runtime_error("the converter refuses a block of " + std::to_string(block.count) +
                             " frames");
  }
  return {buffer_.get(), written};
}

}  // namespace zel5::tools
