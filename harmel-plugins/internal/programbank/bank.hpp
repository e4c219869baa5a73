#pragma once
// The program bank: for every factory program one row of normalized control values, the values
// the user gave the controls while that program was selected. Selecting another program stores
// the live values into the row being left and loads the row being entered into the controls.
//
// Rows travel in the component state as one "PB01" record, little-endian, back to back:
//   0   4       "PB01"
//   4   8 x N   N = programs x controls float64 values in [0, 1], program-major
// The record carries no count: its length must match the bank that reads it.
//
// Threads: Select runs on the UI thread or the audio thread, Save and Load where the host asks
// for the state. Select and Save take no lock: they reach the rows and the selector through
// plain atomic pointers (support::RetiringPtr), so Select never waits and never frees. Rows are
// guarded by a sequence counter (odd while a row is written), so Save copies either the rows
// before a Select's write or after it, never half. Load and BindSelector publish under one
// writers' mutex and keep what they replaced until no reader can hold it; a Select racing with a
// Load may write its row into the replaced set, where it is lost. Two Selects of one bank must
// not overlap.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "harmel/pkg/framework/param/parameter.hpp"
#include "support/error.hpp"
#include "support/io.hpp"
#include "support/retiring_ptr.hpp"

namespace programbank {

using harmel::framework::param::Parameter;

// "invalid program bank state": a record of the wrong length, signature or values.
const support::Error& ErrInvalidState();

// The ASCII signature that starts a record.
inline constexpr uint8_t recordSignature[4] = {'P', 'B', '0', '1'};

// One set of rows. Cells hold the bits of float64 normalized values; the cell of program p and
// control c is p x controls + c.
struct slotValues {
  explicit slotValues(std::size_t cells) : values(cells) {}

  std::atomic<uint64_t> revision{0};  // odd while a row is being written
  std::vector<std::atomic<uint64_t>> values;
};

class Bank {
 public:
  // The default of control c in program p, normalized.
  using DefaultValueFunc = std::function<double(int program, int control)>;

  // [main-thread] A bank of count rows over controls, filled from defaultValue; no selector,
  // program 0 active. A negative count counts as 0. Allocates.
  Bank(std::vector<std::shared_ptr<Parameter>> controls, int count,
       const DefaultValueFunc& defaultValue);
  Bank(const Bank&) = delete;
  Bank& operator=(const Bank&) = delete;

  // [main-thread] The Program parameter, whose plain value names the program being left at the
  // next Select; nullptr unbinds it. When memory is short the previous binding stays.
  void BindSelector(std::shared_ptr<Parameter> selector) noexcept;

  // [any-thread, real-time] Switches to program index: the controls' live values go into the
  // row of the program being left (the selector's program when bound, else the last index
  // passed here), then the controls take the row of index. An index outside 0..count-1 changes
  // nothing; the program already being left changes no row and no control. The caller sets the
  // Program parameter only afterwards.
  void Select(int32_t index) noexcept;

  // [main-thread] Writes one record in a single Write: the writer's error unchanged, or
  // "short write" when it took fewer bytes without one. Allocates.
  support::Error Save(support::Writer& w) const;

  // [main-thread] Replaces the rows from one record read to the end of r. An empty stream keeps
  // the rows and is no error; a reader error is returned unchanged; anything but a whole record
  // of this bank's length with values in [0, 1] is ErrInvalidState. On every error the rows stay
  // as they were. Neither the controls nor the active program change: loaded rows take effect at
  // the next switch. Allocates.
  support::Error Load(support::Reader& r);

  // The program last passed to Select (0 at creation).
  int32_t Active() const noexcept { return active_.load(); }
  // The number of programs.
  int32_t Count() const noexcept { return count_; }

 private:
  std::size_t cellCount() const noexcept {
    return static_cast<std::size_t>(count_) * controls_.size();
  }

  std::vector<std::shared_ptr<Parameter>> controls_;
  int32_t count_ = 0;
  support::RetiringPtr<Parameter> selector_;  // written under writersMu_
  std::atomic<int32_t> active_{0};
  support::RetiringPtr<slotValues> slots_;  // written under writersMu_
  std::mutex writersMu_;
};

// The bank of controls with count programs (see Bank's constructor).
std::shared_ptr<Bank> New(std::vector<std::shared_ptr<Parameter>> controls, int count,
                          const Bank::DefaultValueFunc& defaultValue);

}  // namespace programbank
