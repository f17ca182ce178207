#include "ctl/status_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>

#include "ctl/system_time_span.h"

namespace zel5::ctl {
namespace {

// Hours, minutes and seconds of a span: "1:02:03".
std::string Clock(std::int64_t milliseconds) {
  const std::int64_t seconds = std::max<std::int64_t>(milliseconds, 0) / 1000;
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::string FormatName(std::uint32_t rate, std::uint32_t channels) {
  const std::string layout = channels == 1   ? "mono"
                             : channels == 2 ? "stereo"
                                             : std::to_string(channels) + " channels";
  return std::to_string(rate) + " Hz " + layout;
}

// The requests zel5-ctl wrote, as the plug-in wrote them back.
std::uint32_t Asked(const ControlExtension& extension) {
  return extension.magic == ZEL5_EXTENSION_MAGIC ? extension.requests : 0;
}

// Why a request asked for is not in force.
std::string NotGranted(const ControlExtension& extension, std::uint32_t request) {
  if (extension.pluginVersion == 0) {
    return " not granted, plug-in without the extension";
  }
  return (extension.refused & request) != 0 ? " refused by the plug-in" : " not granted";
}

}  // namespace

std::string QualityText(const ControlBlock& block) {
  const ControlExtension& extension = block.extension;
  if (extension.pluginVersion != 0 && (extension.granted & ZEL5_REQUEST_HIGH_QUALITY) != 0) {
    return "high";
  }
  if ((Asked(extension) & ZEL5_REQUEST_HIGH_QUALITY) == 0) {
    return "classic";
  }
  return "classic: high" + NotGranted(extension, ZEL5_REQUEST_HIGH_QUALITY);
}

std::string MixText(const ControlBlock& block) {
  const ControlExtension& extension = block.extension;
  const bool asked = (Asked(extension) & ZEL5_REQUEST_MIX_FORMAT) != 0;
  const std::string wanted = FormatName(extension.mixRate, extension.mixChannels);
  if (extension.pluginVersion == 0) {
    return asked ? "as the first stream: " + wanted + NotGranted(extension, ZEL5_REQUEST_MIX_FORMAT)
                 : "as the first stream";
  }
  const std::string actual =
      FormatName(extension.mixFormat.nSamplesPerSec, extension.mixFormat.nChannels);
  if (!asked || (extension.granted & ZEL5_REQUEST_MIX_FORMAT) != 0) {
    return actual;
  }
  return actual + ": " + wanted + NotGranted(extension, ZEL5_REQUEST_MIX_FORMAT);
}

std::string StateName(std::int32_t state) {
  switch (state) {
    case ZEL5_STATE_IDLE:
      return "Idle";
    case ZEL5_STATE_RECORDING:
      return "Recording";
    case ZEL5_STATE_PAUSED:
      return "Paused";
    case ZEL5_STATE_STOPPED:
      return "Stopped";
    case ZEL5_STATE_FAILED:
      return "Failed";
    default:
      return std::string("state ") + std::to_string(state);
  }
}

std::string FieldText(const char (&field)[ZEL5_TEXT_FIELD]) {
  const void* end = std::memchr(field, '\0', ZEL5_TEXT_FIELD);
  return std::string(field, end != nullptr ? static_cast<const char*>(end) : field + sizeof field);
}

std::string EncoderText(const ControlBlock& block) {
  std::ostringstream text;
  text << FieldText(block.encoderName) << ": " << block.encoderValues[0] << ", "
       << block.encoderValues[1] << ", " << block.encoderValues[2];
  return text.str();
}

std::string StateLine(const ControlBlock& block, bool withDetails) {
  std::ostringstream line;
  line << "zel5-ctl: " << StateName(block.state);
  if (withDetails) {
    line << ' ' << FieldText(block.outputFile) << " (" << EncoderText(block) << "), quality "
         << QualityText(block) << ", mix " << MixText(block);
  }
  return line.str();
}

std::string SecondsText(std::int64_t milliseconds) {
  char text[48];
  const char* sign = milliseconds < 0 ? "-" : "";
  const long long magnitude = milliseconds < 0 ? -static_cast<long long>(milliseconds)
                                               : static_cast<long long>(milliseconds);
  std::snprintf(text, sizeof text, "%s%lld.%03lld", sign, magnitude / 1000, magnitude % 1000);
  return text;
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) {
    return std::to_string(bytes) + " B";
  }
  const char* const units[] = {"KiB", "MiB", "GiB", "TiB"};
  // In tenths, so that the rounding is whole-number arithmetic.
  std::uint64_t scale = 1024;
  std::size_t unit = 0;
  while (unit + 1 < std::size(units) && bytes >= scale * 1024) {
    scale *= 1024;
    ++unit;
  }
  const std::uint64_t tenths = (bytes * 10 + scale / 2) / scale;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[unit];
}

std::string LiveStatus(const ControlBlock& block, std::int64_t recordedMilliseconds,
                       std::optional<std::uint64_t> fileBytes) {
  std::ostringstream line;
  line << StateName(block.state) << "  " << Clock(recordedMilliseconds);
  if (fileBytes) {
    line << "  " << SizeText(*fileBytes);
  }
  line << "  A " << block.counterA << "  B " << block.counterB << "  "
       << FieldText(block.outputFile) << "  quality " << QualityText(block) << "  mix "
       << MixText(block);
  return line.str();
}

std::string Summary(const ControlBlock& block, std::optional<std::uint64_t> fileBytes) {
  std::ostringstream text;
  text << "State:     " << StateName(block.state) << '\n'
       << "File:      " << FieldText(block.outputFile) << '\n'
       << "Duration:  ";
  if (block.state == ZEL5_STATE_STOPPED) {
    text << SecondsText(MillisecondsBetween(block.startTime, block.stopTime)) << " s\n";
  } else {
    text << "not stopped\n";
  }
  if (fileBytes) {
    text << "Size:      " << *fileBytes << " bytes (" << SizeText(*fileBytes) << ")\n";
  }
  text << "Encoder:   " << EncoderText(block) << '\n'
       << "Quality:   " << QualityText(block) << '\n'
       << "Mix:       " << MixText(block) << '\n'
       << "Counter A: " << block.counterA << '\n'
       << "Counter B: " << block.counterB << '\n';
  return text.str();
}

}  // namespace zel5::ctl
