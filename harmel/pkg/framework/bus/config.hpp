#pragma once
// The buses of a processor: audio and event inputs and outputs, their channel counts, names,
// kinds and live active flags.
//
// A configuration is built once, before it is shared, and only the active flags change later.
// Each flag is atomic: the host's set-up thread flips it (SetBusActive) while the audio thread
// reads it (Info::Active) when it maps buffers. No lock is used.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/error.hpp"

namespace harmel::framework::bus {

// The values of the VST 3 bus enumerations.
enum MediaType : int32_t { MediaTypeAudio = 0, MediaTypeEvent = 1 };
enum Direction : int32_t { DirectionInput = 0, DirectionOutput = 1 };
enum Type : int32_t { TypeMain = 0, TypeAux = 1 };

inline constexpr int32_t MaxChannelsPerBus = 32;

// Sentinel errors, compared by identity with support::Is.
const support::Error& ErrBusNotFound();          // "bus not found"
const support::Error& ErrNoMainOutputBus();      // "configuration must have at least one main output bus (audio or event)"
const support::Error& ErrInvalidChannelCount();  // "invalid channel count"
const support::Error& ErrChannelCountTooHigh();  // "channel count exceeds maximum"

// One bus.
struct Info {
  bus::MediaType MediaType = MediaTypeAudio;
  bus::Direction Direction = DirectionInput;
  int32_t ChannelCount = 0;
  std::string Name;
  Type BusType = TypeMain;
  // The active state of a bus without a live flag; for buses of this package the state at the
  // time the Info was built or copied.
  bool IsActive = false;

  // [any-thread, real-time] The live active state (IsActive without a live flag).
  bool Active() const noexcept { return active_ ? active_->load() : IsActive; }
  // [any-thread] Whether the bus is active by default (IsActive without a live flag).
  bool DefaultActive() const noexcept { return active_ ? defaultActive_ : IsActive; }

 private:
  friend class Builder;
  friend class Configuration;

  void setActive(bool v) noexcept {
    if (active_) active_->store(v);
    else IsActive = v;
  }
  // A copy whose IsActive is Active(). It shares the live flag, so Active() of the copy keeps
  // following activation while its IsActive stays as it was.
  Info snapshot() const {
    Info c = *this;
    c.IsActive = Active();
    return c;
  }

  bool defaultActive_ = false;
  std::shared_ptr<std::atomic<bool>> active_;
};

class Configuration {
 public:
  // [any-thread] The number of buses of that media type (0 audio, 1 event) and direction; an
  // unknown media type gives 0.
  int32_t GetBusCount(int32_t mediaType, int32_t direction) const noexcept;
  // [main-thread] A copy of the index-th bus of that media type and direction, or nothing.
  std::optional<Info> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) const;
  // [main-thread] Sets the bus's live active flag; a missing bus gives
  // "bus not found: mediaType=<m>, direction=<d>, index=<i>" and changes nothing.
  support::Error SetBusActive(int32_t mediaType, int32_t direction, int32_t index, bool active);

 private:
  friend class Builder;
  friend std::shared_ptr<Configuration> Stereo();

  const std::vector<Info>* list(int32_t mediaType) const noexcept;
  const Info* find(int32_t mediaType, int32_t direction, int32_t index) const noexcept;

  std::vector<Info> audioBuses_;
  std::vector<Info> eventBuses_;
};

// Builds a configuration while its processor is created. [main-thread]
class Builder {
 public:
  Builder() = default;

  // Appends a main audio bus that starts active.
  Builder& WithAudioInput(std::string name, int32_t channels);
  Builder& WithAudioOutput(std::string name, int32_t channels);
  Builder& WithStereoInput(std::string name) { return WithAudioInput(std::move(name), 2); }
  Builder& WithStereoOutput(std::string name) { return WithAudioOutput(std::move(name), 2); }

  // Checks the configuration: a main output bus (audio or event) and 1..32 channels on every
  // audio bus.
  support::Error Validate() const;
  // The configuration when Validate passes.
  support::Result<std::shared_ptr<Configuration>> Build();
  // Build for configurations that always validate; a failure throws std::logic_error, which the
  // binding contains at the host boundary.
  std::shared_ptr<Configuration> MustBuild();

 private:
  friend std::shared_ptr<Configuration> Stereo();

  Configuration config_;
  std::vector<support::Error> errors_;
};

Builder NewBuilder();

// "Stereo In" (2 channels) and "Stereo Out" (2 channels), both main and active, built and
// validated.
std::shared_ptr<Configuration> NewEffectStereo();
std::shared_ptr<Configuration> EffectStereo();
// The same two buses, built directly without validation.
std::shared_ptr<Configuration> Stereo();

}  // namespace harmel::framework::bus
