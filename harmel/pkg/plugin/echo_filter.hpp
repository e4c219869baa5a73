#pragma once
// Tells the host's echoes and late mirrors from genuine controller edits.
//
// Controller and processor are one object here, so a value that comes back through
// setParamNormalized may only repeat what the processor already knows: a value it announced in
// a block's output changes (the host forwards those to its controller later) or a value a host
// block brought (hosts mirror their own automation to the controller, late). Taken as a new
// edit, such a value overrides the host's newer ones and, for the Program parameter, switches
// back to an old program and writes the wrong values into a bank row.
//
// The rule, per parameter: the road records every value a block brought (the last point of each
// host queue) and every value it announced and the host took, in four slots, each tagged with a
// generation of one per-instance counter; a value already held is tagged anew, and a new value
// replaces the oldest slot. A slot is live while it is not consumed and its generation is above
// the parameter's floor. A controller value that matches a live slot is an echo or a mirror: it
// changes nothing and consumes the slot (each recorded value is forgiven once). Any other
// controller value is genuine: it takes effect, and the floor rises to the current generation, so
// nothing recorded before it is forgiven afterwards. A genuine edit that repeats a value still
// live (recorded since the last genuine edit and not yet echoed) is taken as its echo once; the
// same edit again, or the host's next block, sets it.
//
// Fixed at creation: nothing allocates afterwards. Threads: Record on the audio thread (one at a
// time per instance), TakeEcho and Forget on the UI thread; every word is an atomic.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace harmel::plugin {

class echoFilter {
 public:
  // [main-thread, instance creation] Slots for the parameters ids (any order, no duplicates).
  explicit echoFilter(std::span<const uint32_t> ids);
  echoFilter(const echoFilter&) = delete;
  echoFilter& operator=(const echoFilter&) = delete;

  // [audio-thread, real-time] Value v of parameter id came from a host block or went out in
  // the block's output changes. NaN, infinite values and unknown ids are passed over.
  void Record(uint32_t id, double v) noexcept;
  // [main-thread] True when v repeats a live recorded value of id; that slot is consumed.
  bool TakeEcho(uint32_t id, double v) noexcept;
  // [main-thread] A genuine controller edit of id: what was recorded so far is not forgiven.
  void Forget(uint32_t id) noexcept;

 private:
  static constexpr size_t kSlots = 4;
  struct slot {
    std::atomic<uint64_t> bits{0};
    std::atomic<uint64_t> generation{0};  // 0: empty or consumed
  };
  struct parameter {
    uint32_t id = 0;
    std::atomic<uint64_t> floor{0};
    std::array<slot, kSlots> slots;
  };

  parameter* find(uint32_t id) noexcept;

  std::unique_ptr<parameter[]> params_;  // sorted by id
  size_t count_ = 0;
  std::atomic<uint64_t> generation_{0};  // advanced by Record only
};

}  // namespace harmel::plugin
