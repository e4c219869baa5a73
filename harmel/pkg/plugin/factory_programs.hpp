#pragma once
// The factory programs of a processor that offers FactoryProgramProvider: the Program choice
// parameter, the selection of programs by the controller and by host automation, and the entry
// functions behind the host's IUnitInfo questions.
//
// The selection word is shared by three threads' paths: setProcessing sets and clears its bit 31
// (processing on), the controller and a state load write its low bits (the pending program index
// plus 1, 0 for none), and the process road carries out a pending selection at the start of a
// block. Every change is an atomic OR, AND or compare-and-swap on that one word.
//
// A second atomic, switching, is set while the controller carries out a pick at once (processing
// off). setProcessing(true) may come on the audio thread and its first block may follow at once:
// while the flag is set the road defers its program work (a pending pick waits, the host's
// Program values become the pending pick), so two switches never write a bank row at once. The
// controller sets the flag before it reads the word and the road marks processing before it reads
// the flag, so at least one of them sees the other.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "harmel/include/vst3/controller.hpp"
#include "harmel/include/vst3/events.hpp"
#include "harmel/pkg/framework/param/parameter.hpp"
#include "harmel/pkg/framework/param/registry.hpp"
#include "harmel/pkg/framework/process/context.hpp"
#include "harmel/pkg/plugin/contract/processor.hpp"
#include "harmel/pkg/plugin/echo_filter.hpp"
#include "support/error.hpp"

namespace harmel::plugin {

// Bit 31 of the selection word: processing is switched on.
inline constexpr uint32_t kSelectionProcessing = 0x80000000u;
// Bits 0 .. 30: the pending program index plus 1.
inline constexpr uint32_t kSelectionPendingMask = 0x7FFFFFFFu;

class factoryPrograms {
 public:
  FactoryProgramList list;  // the provider's list with its own copy of the names
  std::shared_ptr<framework::param::Parameter> parameter;  // the Program parameter
  std::function<void(int32_t)> apply;  // the provider's ApplyFactoryProgram
  std::atomic<uint32_t> selection{0};  // the selection word (see the top of this file)
  std::atomic<bool> switching{false};   // a controller pick is being carried out at once
  // Every other parameter of the registry at creation, in registry order: the controls a
  // program may rewrite.
  std::vector<std::shared_ptr<framework::param::Parameter>> controls;
  // Their normalized values before a switch on the audio thread, one per control, made with
  // controls. [audio-thread]
  std::vector<double> controlsBefore;

  // [any-thread, real-time] The program index a normalized value names: the parameter's
  // Denormalize truncated; none for NaN or an infinite value.
  std::optional<int32_t> index(double normalized) const noexcept;
  // [any-thread, real-time] The normalized value that shows program index (the parameter's
  // Normalize), so values naming one program compare equal.
  double normalizedOf(int32_t index) const noexcept;

  // [main-thread] Selects the program that normalized names: at once while processing is off,
  // else left pending for the next process call (replacing an earlier pending one).
  // *rewritten (when given) tells whether this call switched programs on this thread, so the
  // caller can tell the host that the controls changed. NaN or infinite: vst3 Error(-2),
  // nothing changes.
  support::Error selectFromController(double normalized, bool* rewritten = nullptr);

  // [any-thread] Switches to program index unless the parameter already shows it: the
  // product's ApplyFactoryProgram first (the parameter still shows the program being left),
  // then the parameter's plain value. True when it switched.
  bool applyIndex(int32_t index);

  // [audio-thread] Once per process call, with the block's changes in collection order and
  // before they are sorted. The newest value wins: a block that carries any Program value
  // drops a pending selection (the road applies the host's programs at their offsets);
  // otherwise a pending selection is carried out before the block's audio and announced in
  // out (see announceChangedControls) together with the new Program value, at offset 0.
  // announced (when given) records every point the host took. True when it switched programs
  // (not for a pick of the program already shown), whether or not out took the announcement.
  bool applyPending(std::span<const framework::process::ParameterChange> changes,
                    vst3abi::IParameterChanges* out,
                    echoFilter* announced = nullptr);
  // [audio-thread] While a controller pick is carried out: the host's program index becomes
  // the pending pick, for the next block (the processing bit is kept).
  void deferHostProgram(int32_t index) noexcept;

  // [audio-thread] Keeps every control's value in controlsBefore, ahead of a switch.
  void keepControlValues() noexcept;
  // [audio-thread] Adds to the host's output changes out, at offset, the new normalized value
  // of each control that differs from what keepControlValues kept, except the controls that a
  // change of hostSets at a sample offset up to hostSetsUpTo gives a value to: the host sets
  // those itself at that moment, and its value wins. Allocates nothing: the points go into the
  // host's queues. announced (when given) records every point the host took; a point the host
  // does not take is left out (the restart that follows every switch tells it all the same).
  void announceChangedControls(vst3abi::IParameterChanges* out, int32_t offset,
                               std::span<const framework::process::ParameterChange> hostSets,
                               int64_t hostSetsUpTo,
                               echoFilter* announced = nullptr) const noexcept;

  // [any-thread] Drops a pending selection and keeps the processing bit (a state load).
  void clearPending() noexcept { selection.fetch_and(kSelectionProcessing); }
  // [audio-thread or main-thread & active] setProcessing(true): marks processing on before the
  // road opens.
  void markProcessing() noexcept { selection.fetch_or(kSelectionProcessing); }
  // [audio-thread or main-thread & active] setProcessing(false): clears the mark after the road
  // has closed.
  void clearProcessing() noexcept { selection.fetch_and(kSelectionPendingMask); }
};

// [main-thread, instance creation] Checks the provider's list, adds the Program parameter to
// registry and answers the program list. Nothing is added to the registry when the list is
// refused.
support::Result<std::shared_ptr<factoryPrograms>> newFactoryPrograms(
    FactoryProgramProvider& provider, const std::shared_ptr<framework::param::Registry>& registry);

// [any-thread] The factory programs of component id, or nullptr for an unknown id or a
// component without programs. Keep the answer alive while using it: the component may be
// released meanwhile.
std::shared_ptr<factoryPrograms> getFactoryPrograms(uintptr_t id) noexcept;

// Entry functions behind the host-facing unit object (contained failures answer 0 or 1).
// [main-thread] 1 when component id has factory programs, else 0.
int32_t GoFactoryProgramListCount(uintptr_t id) noexcept;
// [main-thread] Fills info with the program list: 0; no programs or info NULL: 1.
int32_t GoFactoryProgramListInfo(uintptr_t id, vst3abi::ProgramListInfo* info) noexcept;
// [main-thread] The name of program programIndex of list listId into the 128 units of name: 0;
// no programs, name NULL, another list or an index out of range: 1, nothing written.
int32_t GoFactoryProgramName(uintptr_t id, int32_t listId, int32_t programIndex,
                             char16_t* name) noexcept;

}  // namespace harmel::plugin
