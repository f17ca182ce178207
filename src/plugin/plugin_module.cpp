#include "plugin/plugin_module.h"

#include <algorithm>
#include <new>
#include <utility>

#include "zel5/control_protocol.h"

namespace zel5 {
namespace {

// Holds a lock only if it was free when asked.
class TryLockGuard {
 public:
  explicit TryLockGuard(platform::Lock& lock) : lock_(lock), owns_(lock.TryEnter()) {}
  ~TryLockGuard() {
    if (owns_) {
      lock_.Leave();
    }
  }
  TryLockGuard(const TryLockGuard&) = delete;
  TryLockGuard& operator=(const TryLockGuard&) = delete;
  bool owns() const { return owns_; }

 private:
  platform::Lock& lock_;
  bool owns_;
};

}  // namespace

PluginModule::PluginModule(ModuleDependencies dependencies)
    : dependencies_(std::move(dependencies)),
      // A failed allocation leaves exportdef answering null; attach goes on.
      filter_(new (std::nothrow) RecordFilter(*this)) {
  windowService_ = dependencies_.getConfiguration()->GetPluginWindowService();
  modeService_ = dependencies_.getConfiguration()->GetHostModeService();
  link_ = dependencies_.makeLink(*windowService_);
  FormatVersionText(dependencies_.buildDate, versionText_);
}

PluginModule::~PluginModule() {
  {
    platform::ScopedLock hold(linkLock_);
    Shutdown();
    RefreshFeed();
  }
  filter_.reset();
}

std::uint32_t PluginModule::Flags() {
  return modeService_->GetModeFlag() != 0 ? kFlagsInHostMode : kFlagsOtherwise;
}

void PluginModule::ProcessBuffer(HostStream& stream) {
  if (stream.GetMark(ZEL5_FOREIGN_MARK_PLUGIN_ID) != 0) {
    return;
  }
  TryLockGuard linkSteps(linkLock_);
  // Nothing the plug-in meets (no memory for a ring, a text that does not
  // fit) may unwind into the host's thread: the buffer is lost instead.
  try {
    FeedAndService(stream, linkSteps.owns());
  } catch (...) {
    if (linkSteps.owns()) {
      RefreshFeed();
    }
  }
}

void PluginModule::FeedAndService(HostStream& stream, bool ownsLinkSteps) {
  if (ownsLinkSteps) {
    Connect(stream);
    RefreshFeed();
  }
  const std::shared_ptr<StreamMixer> mixer = Feed();
  std::uint32_t nextMix = 0;
  // A block the mixer cannot take (no memory to keep it) is lost alone: the
  // pump still runs, or a stream that keeps failing would starve the
  // commands.
  try {
    nextMix = mixer ? mixer->AddStreamData(stream) : 0;
  } catch (const std::bad_alloc&) {
  }
  if (!ownsLinkSteps) {
    return;
  }
  // A host that hands a burst of late blocks, or blocks of more than a
  // second, fills the rings faster than the clock asks for a pump. Only
  // when the next mix is a whole second, the timeline holding over a
  // second: a ring merely ahead of the others (a stream whose converted
  // rate runs fast) gains nothing from a pump, and pumping on every call
  // would mix each stream's newest block alone, one after another rather
  // than on top of each other.
  const bool behind = mixer && nextMix > mixer->GetMixFormat().nAvgBytesPerSec;
  // Unsigned difference: right across the counter's wrap. Strictly more
  // than the interval, so at exactly 500 ms nothing happens.
  if (behind || dependencies_.tickCount() - lastPumpTime_ > kPumpIntervalMs) {
    link_->Pump();
    lastPumpTime_ = dependencies_.tickCount();
    RefreshFeed();
    return;
  }
  // Between pumps the mix goes on in pieces of a tenth of a second, so that
  // no one call mixes half a second of every ring; the encoder still gets
  // one block a pump.
  if (mixer && nextMix >= mixer->GetMixFormat().nAvgBytesPerSec / kMixAheadFromPerSecond) {
    mixer->MixAhead();
  }
}

void PluginModule::Connect(HostStream& stream) {
  const std::uint32_t began = dependencies_.tickCount();
  if (connectBackoffMs_ != 0 && began - lastSlowConnect_ < connectBackoffMs_) {
    return;
  }
  link_->Connect(stream);
  const std::uint32_t ended = dependencies_.tickCount();
  if (link_->IsConnected() || ended - began < kSlowConnectMs) {
    connectBackoffMs_ = 0;
    return;
  }
  // A controller that lets its messages time out would hold up a buffer
  // call on every attempt: wait longer after each slow failure.
  connectBackoffMs_ =
      std::min(connectBackoffMs_ == 0 ? kFirstConnectBackoffMs : 2 * connectBackoffMs_,
               kLongestConnectBackoffMs);
  lastSlowConnect_ = ended;
}

void PluginModule::OnStreamClosed(HostStream& stream) {
  platform::ScopedLock hold(linkLock_);
  if (!link_->IsConnected()) {
    return;
  }
  if (const std::shared_ptr<StreamMixer> mixer = link_->Mixer()) {
    mixer->RemoveStream(stream);
    if (mixer->StreamCount() == 0) {
      Shutdown();
    }
  }
  RefreshFeed();
}

void PluginModule::Shutdown() {
  if (!link_->IsConnected()) {
    return;
  }
  const std::int32_t state = link_->State();
  if (state == ZEL5_STATE_RECORDING || state == ZEL5_STATE_PAUSED) {
    link_->StopRecording();
  } else {
    link_->Disconnect();
  }
}

void PluginModule::RefreshFeed() {
  std::shared_ptr<StreamMixer> mixer =
      link_->IsConnected() && link_->State() == ZEL5_STATE_RECORDING ? link_->Mixer() : nullptr;
  platform::ScopedLock hold(feedLock_);
  feed_.swap(mixer);
}

std::shared_ptr<StreamMixer> PluginModule::Feed() {
  platform::ScopedLock hold(feedLock_);
  return feed_;
}

}  // namespace zel5
