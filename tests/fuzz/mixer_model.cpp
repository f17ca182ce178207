/*
 * Each stream's first write makes a queue with its own converter and a ring size of two mix
 * seconds. Writes convert a block one stream second at a time and append the little-endian 16-bit
 * output, dropping the oldest samples on an overrun. Removing a stream moves a queue that still
 * has audio to closing_ so that later mixes drain it. Mix and MixAhead both go through MixPiece,
 * which measures the timeline, places each queue on it, and sums and clamps into ahead_.
 */
#include "mixer_model.h"

#include <algorithm>
#include <utility>

namespace zel5::fuzz {

// When Init fails, pieceFrames stays 0, and Write then drops every block of that stream while its
// queue still counts as open.
MixerModel::Queue MixerModel::MakeQueue(HostStream& stream) const {
  Queue queue;
  queue.converter = MakeFormatConverter();
  const std::uint32_t rate = stream.GetSampleRate();
  const auto channels = static_cast<std::uint16_t>(stream.GetChannels());
  const auto bits = static_cast<std::uint16_t>(stream.GetBitsPerSample());
  // A ring converts at most one second of the stream's own format at once.
  const std::uint32_t frameBytes = static_cast<std::uint32_t>(channels) * bits / 8;
  const std::uint32_t secondBytes = frameBytes * rate;
  const auto align = static_cast<std::uint16_t>(frameBytes);
  const WAVEFORMATEX input{ZEL5_WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
  if (queue.converter->Init(&input, secondBytes, &mixFormat_, &queue.scratchSize) == S_OK) {
    queue.pieceFrames = secondBytes / frameBytes;
  }
  queue.ringSize = RingSize();

  return queue;
}

void MixerModel::Write(HostStream& stream) {
  auto found = open_.find(stream.GetStreamId());
  if (found == open_.end()) {
    found = open_.emplace(stream.GetStreamId(), MakeQueue(stream)).first;
    found->second.scratch =
        std::make_unique_for_overwrite<std::uint8_t[]>(found->second.scratchSize);
    // Only the first queue ever made starts settled; every later one, including a stream that
    // comes back under an old id, waits for a mix to place it.
    found->second.joined = timelineStarted_;
    timelineStarted_ = true;
  }
  Queue& queue = found->second;
  const SampleBlock* block = stream.GetSamples();
  if (block == nullptr || block->left == nullptr || queue.pieceFrames == 0) {
    return;
  }
  if (block->count > queue.pieceFrames) {
    MakeRoomFor(queue, block->count);
  }
  // A 512-frame block at 200 Hz goes in as pieces of 200, 200 and 112 frames, each no larger than
  // what the scratch array was sized for.
  for (std::uint32_t done = 0; done < block->count;) {
    const std::uint32_t frames = std::min(queue.pieceFrames, block->count - done);
    const SampleBlock piece{frames, block->left + done,
                            block->right == nullptr ? nullptr : block->right + done};
    std::uint32_t produced = 0;
    queue.converter->ConvertSamples(piece, queue.scratch.get(), queue.scratchSize, &produced);
    Append(queue, queue.scratch.get(), produced);
    done += frames;
  }
}

// A block longer than a second makes the ring room for all of it, with a
// second to spare, up to a gibibyte.
void MixerModel::MakeRoomFor(Queue& queue, std::uint32_t frames) const {
  if (mixFormat_.nBlockAlign == 0) {
    return;
  }
  const std::uint64_t rate = queue.pieceFrames;
  const std::uint64_t mixRate = mixFormat_.nSamplesPerSec;
  // frames is widened by the 64-bit mixRate, so the product cannot overflow. With 512 frames at 1
  // Hz into an 8000 Hz mix, this is 4096000 + 512 + 1 = 4096513 mix frames; at 4 bytes a frame and
  // an empty queue, wanted is 16386052 + 32000 = 16418052 bytes.
  const std::uint64_t converted = (frames * mixRate + rate - 1) / rate + frames / rate + 1;
  const std::uint64_t wanted = std::uint64_t{queue.samples.size()} * 2 +
                               converted * mixFormat_.nBlockAlign +
                               std::uint64_t{mixFormat_.nSamplesPerSec} * mixFormat_.nBlockAlign;
  // The ring only grows, and a request above a gibibyte leaves it as it was.
  if (wanted > queue.ringSize && wanted <= (std::uint64_t{1} << 30)) {
    queue.ringSize = wanted;
  }
}

void MixerModel::Append(Queue& queue, const std::uint8_t* bytes, std::uint32_t count) const {
  if (count == 0 || queue.ringSize == 0) {
    return;
  }
  // This is decided before appending and with >=, so filling the ring exactly already counts. The
  // queue then keeps its newest ring size less one mix frame: for a 64000-byte ring with 4-byte
  // frames, that is 31998 samples.
  const bool overrun = std::uint64_t{queue.samples.size()} * 2 + count >= queue.ringSize;
  for (std::uint32_t i = 0; i + 1 < count; i += 2) {
    queue.samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  if (overrun) {
    const std::size_t keep = (queue.ringSize - mixFormat_.nBlockAlign) / 2;
    queue.samples.erase(
        queue.samples.begin(),
        queue.samples.end() - static_cast<std::ptrdiff_t>(std::min(keep, queue.samples.size())));
  }
}

std::uint32_t MixerModel::MostHeld() const {
  return RingSize() == 0 ? 0 : RingSize() - mixFormat_.nBlockAlign;
}

void MixerModel::Remove(std::uint32_t id) {
  const auto found = open_.find(id);
  if (found == open_.end()) {
    return;
  }
  // An empty queue is dropped outright; one with audio keeps adding from the start of each piece
  // until it is drained.
  if (!found->second.samples.empty()) {
    closing_.push_back(std::move(found->second));
  }
  open_.erase(found);
}

std::size_t MixerModel::Timeline() const {
  std::size_t settled = 0;
  std::size_t most = 0;
  for (const auto& [id, queue] : open_) {
    const std::size_t held = queue.samples.size();
    if (queue.joined) {
      most = std::max(most, held);
    } else if (held != 0 && (settled == 0 || held < settled)) {
      settled = held;
    }
  }
  for (const Queue& queue : closing_) {
    most = std::max(most, queue.samples.size());
  }
  // A settled queue holding 100, a joined one holding 300 and a closing one holding 50 give 100;
  // with the settled queue empty, they give 300.
  return settled != 0 ? settled : most;
}

std::optional<std::vector<std::int16_t>> MixerModel::Mix() {
  // nAvgBytesPerSec / 2 is one second in 16-bit samples, less what MixAhead already put into the
  // block.
  MixPiece(mixFormat_.nAvgBytesPerSec / 2 - ahead_.size());
  if (ahead_.empty()) {
    return std::nullopt;
  }
  return std::exchange(ahead_, {});
}

void MixerModel::MixAhead() {
  // A tenth of a second in samples: at 48000 Hz stereo this is 9600, so a timeline of 20000 mixes
  // 10400 ahead.
  const std::size_t kept = mixFormat_.nSamplesPerSec / 10 * mixFormat_.nChannels;
  const std::size_t timeline = Timeline();
  const bool joined =
      std::ranges::any_of(open_, [](const auto& entry) { return entry.second.joined; });
  if (!joined && timeline > kept) {
    MixPiece(std::min(mixFormat_.nAvgBytesPerSec / 2 - ahead_.size(), timeline - kept));
  }
}

void MixerModel::MixPiece(std::size_t room) {
  const std::size_t timeline = Timeline();
  const std::size_t amount = std::min(timeline, room);
  if (amount == 0) {
    return;
  }
  std::vector<std::int32_t> sums(amount, 0);
  // The queue's audio from this sample of the piece on, as far as it or
  // the piece goes.
  const auto add = [&sums, amount](Queue& queue, std::size_t from) {
    const std::size_t taken = std::min(amount - from, queue.samples.size());
    for (std::size_t i = 0; i < taken; ++i) {
      sums[from + i] += queue.samples[i];
    }
    queue.samples.erase(queue.samples.begin(),
                        queue.samples.begin() + static_cast<std::ptrdiff_t>(taken));
  };
  for (auto& [id, queue] : open_) {
    // A joined queue's audio spans the end of the timeline; when it starts
    // within the piece it is placed there, and settled.
    const std::size_t start =
        queue.joined ? timeline - std::min(timeline, queue.samples.size()) : 0;
    if (start < amount) {
      add(queue, start);
      queue.joined = false;
    }
  }
  for (Queue& queue : closing_) {
    add(queue, 0);
  }
  closing_.remove_if([](const Queue& queue) { return queue.samples.empty(); });
  for (std::size_t i = 0; i < amount; ++i) {
    ahead_.push_back(static_cast<std::int16_t>(std::clamp<std::int32_t>(sums[i], -32768, 32767)));
  }
}

}  // namespace zel5::fuzz
