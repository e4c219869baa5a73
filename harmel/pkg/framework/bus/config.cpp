/*
 * Keeps a processor's buses in an audio list and an event list, and answers queries made by media
 * type, direction and index. Builder steps append entries, Validate checks them, and Build moves
 * the lists into a shared Configuration. Lookups pass through list, which picks the vector, and
 * find, which counts only the buses of the wanted direction. Activation goes through the same
 * lookup and ends in an atomic that copies of the Info share.
 */
#include "harmel/pkg/framework/bus/config.hpp"

#include <stdexcept>

#include "support/format.hpp"

namespace harmel::framework::bus {

namespace {

// Fills only the public fields. The live flag is private to Info, so the calling Builder method
// must attach it; until then Active() falls back to IsActive.
Info newBus(MediaType media, Direction dir, std::string name, int32_t channels) {
  Info b;
  b.MediaType = media;
  b.Direction = dir;
  b.ChannelCount = channels;
  b.Name = std::move(name);
  b.BusType = TypeMain;
  b.IsActive = true;
  return b;
}

}  // namespace

// The function-local static is made on the first call, under the language's thread-safe
// initialization, and is the same object afterwards. Comparison by identity relies on that.
const support::Error& ErrBusNotFound() {
  static const support::Error e = support::New("bus not found");
  return e;
}
const support::Error& ErrNoMainOutputBus() {
  static const support::Error e =
      support::New("configuration must have at least one main output bus (audio or event)");
  return e;
}
const support::Error& ErrInvalidChannelCount() {
  static const support::Error e = support::New("invalid channel count");
  return e;
}
const support::Error& ErrChannelCountTooHigh() {
  static const support::Error e = support::New("channel count exceeds maximum");
  return e;
}

// A null result means an unknown media type, which stays distinct from a known type whose list is
// empty.
const std::vector<Info>* Configuration::list(int32_t mediaType) const noexcept {
  switch (mediaType) {
    case MediaTypeAudio: return &audioBuses_;
    case MediaTypeEvent: return &eventBuses_;
    default: return nullptr;
  }
}

// The index counts buses of one direction, not places in the vector. With the audio list [Stereo
// In, Stereo Out], direction 1 and index 0 skip the input and give the second element. The pointer
// refers into the vector.
const Info* Configuration::find(int32_t mediaType, int32_t direction,
                                int32_t index) const noexcept {
  const std::vector<Info>* buses = list(mediaType);
  if (!buses || index < 0) return nullptr;
  int32_t seen = 0;
  for (const Info& b : *buses) {
    if (b.Direction != direction) continue;
    if (seen == index) return &b;
    ++seen;
  }
  return nullptr;
}

// An unknown direction needs no check of its own: no bus matches it, so the count stays 0.
int32_t Configuration::GetBusCount(int32_t mediaType, int32_t direction) const noexcept {
  const std::vector<Info>* buses = list(mediaType);
  if (!buses) return 0;
  int32_t n = 0;
  for (const Info& b : *buses) {
    if (b.Direction == direction) ++n;
  }
  return n;
}

std::optional<Info> Configuration::GetBusInfo(int32_t mediaType, int32_t direction,
                                              int32_t index) const {
  const Info* b = find(mediaType, direction, index);
  if (!b) return std::nullopt;
  return b->snapshot();
}

support::Error Configuration::SetBusActive(int32_t mediaType, int32_t direction, int32_t index,
                                           bool active) {
  // The lists themselves never change after building; only the flag is written.
  auto* b = const_cast<Info*>(find(mediaType, direction, index));
  if (!b) {
    return support::Errorf("%w: mediaType=%d, direction=%d, index=%d", ErrBusNotFound(),
                           mediaType, direction, index);
  }
  // The store goes to the shared atomic when the bus has one, so Info copies handed out earlier
  // see it too.
  b->setActive(active);
  return support::Error();
}

Builder& Builder::WithAudioInput(std::string name, int32_t channels) {
  Info b = newBus(MediaTypeAudio, DirectionInput, std::move(name), channels);
  b.defaultActive_ = true;
  // An atomic can't be copied, while Info must be; the shared pointer allows both. Each bus gets
  // its own flag, so switching one leaves the others alone.
  b.active_ = std::make_shared<std::atomic<bool>>(true);
  config_.audioBuses_.push_back(std::move(b));
  return *this;
}

Builder& Builder::WithAudioOutput(std::string name, int32_t channels) {
  Info b = newBus(MediaTypeAudio, DirectionOutput, std::move(name), channels);
  b.defaultActive_ = true;
  b.active_ = std::make_shared<std::atomic<bool>>(true);
  config_.audioBuses_.push_back(std::move(b));
  return *this;
}

// Stops at the first problem. The main output check precedes the channel checks, and those follow
// the order in which buses were added. Event buses have no channel check.
support::Error Builder::Validate() const {
  if (!errors_.empty()) return support::Errorf("builder errors: %w", support::Join(errors_));
  auto isMainOutput = [](const Info& b) {
    return b.Direction == DirectionOutput && b.BusType == TypeMain;
  };
  bool hasMain = false;
  for (const Info& b : config_.audioBuses_) hasMain = hasMain || isMainOutput(b);
  for (const Info& b : config_.eventBuses_) hasMain = hasMain || isMainOutput(b);
  if (!hasMain) return ErrNoMainOutputBus();
  for (const Info& b : config_.audioBuses_) {
    if (b.ChannelCount <= 0) {
      return support::Errorf("%w %d for bus %q", ErrInvalidChannelCount(), b.ChannelCount,
                             b.Name);
    }
    // The limit is inclusive: 32 channels pass and 33 fail.
    if (b.ChannelCount > MaxChannelsPerBus) {
      return support::Errorf("%w: %d exceeds %d for bus %q", ErrChannelCountTooHigh(),
                             b.ChannelCount, MaxChannelsPerBus, b.Name);
    }
  }
  return support::Error();
}

support::Result<std::shared_ptr<Configuration>> Builder::Build() {
  if (support::Error err = Validate()) return err;
  // Success moves the lists out, so the builder no longer holds them; a failed Validate returns
  // earlier and leaves them in place.
  return std::make_shared<Configuration>(std::move(config_));
}

std::shared_ptr<Configuration> Builder::MustBuild() {
  support::Result<std::shared_ptr<Configuration>> r = Build();
  if (!r.ok()) throw std::logic_error(r.error().Message());
  return std::move(r).value();
}

Builder NewBuilder() { return Builder(); }

std::shared_ptr<Configuration> NewEffectStereo() {
  return NewBuilder().WithStereoInput("Stereo In").WithStereoOutput("Stereo Out").MustBuild();
}

std::shared_ptr<Configuration> EffectStereo() { return NewEffectStereo(); }

std::shared_ptr<Configuration> Stereo() {
  auto c = std::make_shared<Configuration>();
  Builder b;
  b.WithStereoInput("Stereo In").WithStereoOutput("Stereo Out");
  // Moving the vector carries each bus's live flag along. No event bus was added, so the audio
  // list is all there is to take.
  c->audioBuses_ = std::move(b.config_.audioBuses_);
  return c;
}

}  // namespace harmel::framework::bus
