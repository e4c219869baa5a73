#pragma once
// The chorus editor's dials: parameter values to dial positions, dial frames and readouts and
// back, the dial under the pointer, and the gestures (linear and circular drags, reset clicks,
// wheel steps) that reach the host as begin-edit, perform-edit... and end-edit.
//
// The plain and the Orlen editions differ in their single-precision roundings, in how a
// position picks a frame, in drag speed and in which gestures exist.
//
// Threads: everything here runs on the host's UI thread. Parameter values are atomic, so the
// audio thread's changes are read without a lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/editor_assets.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/engine.hpp"
#include "harmel-plugins/plugins/modulation/tarvin-chorus/processor.hpp"
#include "harmel/pkg/framework/param/parameter.hpp"
#include "harmel/pkg/plugin/contract/editor.hpp"

namespace tarvinchorus {

// The logical panel size in pixels.
inline constexpr int chorusWidth = 306;
inline constexpr int chorusHeight = 89;

// The dials' own plain ranges, indexed by parameter ID (not the parameters' ranges: the Speed
// dial stops at 0.01 Hz, the Depth dial starts at 0; edits are clamped to the parameter).
inline constexpr std::array<double, controlCount> dialMin = {static_cast<double>(0.01f), 1, 0, 0,
                                                             0};
inline constexpr std::array<double, controlCount> dialMax = {10, 8, 100, 100, 100};
// The value a Control-click sets in the Orlen edition.
inline constexpr std::array<double, controlCount> legacyReset = {1, 4, 10, 50, 10};
// x of each dial's left edge in logical pixels.
inline constexpr std::array<int, controlCount> dialLeft = {16, 76, 136, 196, 254};

// 2^(float32(-1.8)), the Speed dial's exponent; computed once on first use.
double speedDialExp() noexcept;

// One value readout: at most 16 bytes, no allocation.
struct chorusReadout {
  std::array<char, 16> bytes{};
  uint8_t length = 0;

  std::string_view view() const noexcept { return {bytes.data(), length}; }
  bool operator==(const chorusReadout& o) const noexcept { return view() == o.view(); }
};

// What one repaint shows: the dial frame 0..64 and the readout of each dial.
struct chorusFrame {
  std::array<int, controlCount> glyphs{};
  std::array<chorusReadout, controlCount> readouts{};

  bool operator==(const chorusFrame&) const noexcept = default;
};

// The readout of dial id at plain value v: "0.2 Hz", "4", "72.7 %". Locale-free.
chorusReadout dialCaption(int id, double v) noexcept;

class chorusControls {
 public:
  using Parameter = harmel::framework::param::Parameter;

  // Reads the processor's controls and edition; keeps the controls, not the processor, so an
  // editor the host keeps past its component never reaches a freed processor.
  chorusControls(const processor& p, harmel::plugin::EditorContext context);

  // The dial under window pixel (x, y), or -1.
  int dialAt(int x, int y) const noexcept;
  // The control's plain value rounded to single precision.
  double plain(int id) const noexcept;
  // Plain value to dial position in [0, 1] and back.
  double dialPosition(int id, double plain) const noexcept;
  double dialValue(int id, double position) const noexcept;
  chorusFrame frame() const noexcept;

  // One perform step of a gesture: begin-edit once before the first change, perform per change,
  // nothing when the value does not change.
  void edit(int id, double v);
  void endEdit();

  // Buttons 1 (left) and 3 (right): 0 ignored, 1 handled without a drag, 2 a drag began (the
  // caller grabs the pointer).
  int press(bool right, int x, int y, bool control);
  // Pointer motion while the grab is held.
  void move(int x, int y, bool fine);
  // One wheel movement on dial id; true when handled (a complete gesture).
  bool wheel(int id, bool fine, double distance);

  void attachControls() noexcept;
  void detachControls();
  // Ends the gesture in progress: closes its edit, ends its drag.
  void finish();

  ::tarvinchorus::edition edition() const noexcept { return edition_; }
  bool legacy() const noexcept { return edition_ == edition::legacyOrlen; }

  harmel::plugin::EditorContext context;
  harmel::plugin::EditorSize size{chorusWidth, chorusHeight};
  bool attached = false;
  uint64_t attachment = 0;
  int dragID = -1;
  int editID = -1;
  int lastY = 0;
  bool circular = false;
  bool notifying = false;
  uint64_t gesture = 0;

 private:
  // True when the editor was detached or the attachment or gesture changed since (a, g).
  bool interrupted(uint64_t a, uint64_t g) const noexcept {
    return !attached || attachment != a || gesture != g;
  }

  std::array<std::shared_ptr<Parameter>, controlCount> controls_;
  ::tarvinchorus::edition edition_;
};

}  // namespace tarvinchorus
