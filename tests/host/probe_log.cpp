#include "host/probe_log.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zel5::host::testing {
namespace {

ProbeBuffer ParseBuffer(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  ProbeBuffer buffer;
  words >> word >> buffer.stream >> buffer.rate >> buffer.channels >> buffer.bits >>
      buffer.frames >> buffer.mark >> buffer.thread >> buffer.scheduling;
  std::vector<double>* channel = nullptr;
  while (words >> word) {
    if (word == "L" || word == "R") {
      channel = word == "L" ? &buffer.left : &buffer.right;
    } else {
      // strtod reads the hexadecimal form back to the same bits.
      channel->push_back(std::strtod(word.c_str(), nullptr));
    }
  }
  return buffer;
}

}  // namespace

std::vector<std::string> ProbeLog::Events() const {
  std::vector<std::string> events;
  std::size_t buffer = 0;
  for (const std::string& line : lines) {
    events.push_back(
        line.starts_with("buffer ") ? "buffer " + std::to_string(buffers[buffer++].stream) : line);
  }
  return events;
}

std::vector<ProbeBuffer> ProbeLog::BuffersOf(std::uint32_t stream) const {
  std::vector<ProbeBuffer> found;
  for (const ProbeBuffer& buffer : buffers) {
    if (buffer.stream == stream) {
      found.push_back(buffer);
    }
  }
  return found;
}

std::vector<double> ProbeLog::Channel(std::uint32_t stream, bool right) const {
  std::vector<double> samples;
  for (const ProbeBuffer& buffer : BuffersOf(stream)) {
    const std::vector<double>& channel = right ? buffer.right : buffer.left;
    samples.insert(samples.end(), channel.begin(), channel.end());
  }
  return samples;
}

ProbeLog ReadProbeLog(const std::string& path) {
  ProbeLog log;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("buffer ")) {
      log.buffers.push_back(ParseBuffer(line));
    }
    log.lines.push_back(line);
  }
  return log;
}

}  // namespace zel5::host::testing
