#pragma once
// The component state stream: every registered parameter's normalized value and, when the
// processor keeps one, a custom block of its own.
//
// Layout, little-endian, unaligned (N parameters, L custom bytes):
//   0        6   "HARMEL"
//   6        4   version, uint32 (2 is written; 1 and 2 are read)
//   10       4   N, int32
//   14       12N N times: parameter ID uint32, normalized value float64
//   14+12N   4   custom marker, uint32: 0 none, anything else a custom block
//   18+12N   8   L, uint64 (version 2 only)
//   26+12N   L   the custom block (version 1: the rest of the stream)
//
// A Manager holds no state between calls; make one per save or load. [main-thread] Values are
// read and written with the parameters' atomic operations, so the audio thread may keep
// processing meanwhile.

#include <cstdint>
#include <functional>
#include <memory>

#include "harmel/pkg/framework/param/registry.hpp"
#include "support/error.hpp"
#include "support/io.hpp"

namespace harmel::framework::state {

// The version written.
inline constexpr uint32_t FormatVersion = 2;
// The largest custom block a load accepts (64 MiB).
inline constexpr uint64_t maxCustomStateSize = 67108864;

// Sentinel errors, compared by identity with support::Is.
const support::Error& ErrNilRegistry();         // "state manager requires a parameter registry"
const support::Error& ErrInvalidFormat();       // "invalid state format"
const support::Error& ErrUnsupportedVersion();  // "unsupported state version"
// "state contains custom data but no custom load function is registered"
const support::Error& ErrNoCustomLoader();

// Writes the custom block into the buffer the manager provides.
using CustomSaveFunc = std::function<support::Error(support::Writer& w)>;
// Reads the custom block; the reader ends where the block ends.
using CustomLoadFunc = std::function<support::Error(support::Reader& r)>;

class Manager {
 public:
  explicit Manager(std::shared_ptr<param::Registry> registry) noexcept
      : registry_(std::move(registry)) {}

  void SetCustomSaveFunc(CustomSaveFunc f) { customSave_ = std::move(f); }
  void SetCustomLoadFunc(CustomLoadFunc f) { customLoad_ = std::move(f); }

  // Writes the whole stream.
  support::Error Save(support::Writer& w) const;
  // Reads a stream, runs the load hook on its custom block and then applies the values. A
  // failed load changes no parameter value; the one exception is ErrNoCustomLoader (a custom
  // block that nobody reads), which is reported after the values were applied.
  support::Error Load(support::Reader& r) const;

 private:
  std::shared_ptr<param::Registry> registry_;
  CustomSaveFunc customSave_;
  CustomLoadFunc customLoad_;
};

// A manager without hooks.
inline Manager NewManager(std::shared_ptr<param::Registry> registry) noexcept {
  return Manager(std::move(registry));
}

}  // namespace harmel::framework::state
