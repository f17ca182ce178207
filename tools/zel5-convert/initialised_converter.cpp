/*
 * Creates a FormatConverter and initialises it with one second of input bytes as the input size. A
 * null converter is reported as std::bad_alloc, and a refused Init as a runtime_error naming both
 * formats.
 */
#include "zel5-convert/initialised_converter.h"

#include <new>
#include <stdexcept>
#include <string>

namespace zel5::tools {
namespace {

// Gives text such as "44100 Hz 2 ch" for the error message.
std::string Describe(const WAVEFORMATEX& format) {
  return std::to_string(format.nSamplesPerSec) + " Hz " + std::to_string(format.nChannels) + " ch";
}

}  // namespace

FormatConverterPtr MakeInitialisedConverter(const WAVEFORMATEX& input, const WAVEFORMATEX& output,
                                            std::uint32_t& outputBytes,
                                            const ConverterOptions& options) {
  FormatConverterPtr converter = MakeFormatConverter(options);
  if (converter == nullptr) {
    throw std::bad_alloc();
  }
  // Any result other than S_OK counts as a refusal; on success Init has filled outputBytes.
  if (converter->Init(&input, input.nAvgBytesPerSec, &output, &outputBytes) != S_OK) {
    throw std::runtime_error("the converter refuses " + Describe(input) + " to " +
                             Describe(output));
  }
  return converter;
}

}  // namespace zel5::tools
