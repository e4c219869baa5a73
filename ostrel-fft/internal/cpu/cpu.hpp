#pragma once
// The running processor's features, detected once per process on the first DetectFeatures call
// (never at load), and the cycle counter the library calibrates when it loads.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace ostrel::fft::cpu {

// The feature record. Passed and returned by value; its strings fit the short-string buffer, so
// copying it does not allocate.
struct Features {
  bool HasSSE = false;      // always true on x86-64
  bool HasSSE2 = false;
  bool HasSSE3 = false;
  bool HasSSSE3 = false;
  bool HasSSE41 = false;
  bool HasAVX = false;      // processor and operating system
  bool HasAVX2 = false;     // processor and operating system
  bool HasFMA = false;      // from CPUID alone: never enough for an AVX2 road, see UsesAVX2
  bool HasAVX512 = false;   // AVX-512 Foundation, processor and operating system (ZMM state)
  bool HasNEON = false;     // always false on x86-64
  bool ForceGeneric = false;  // registry selection takes only generic entries; detection clears it
  std::string Architecture;   // "amd64"
  std::string CPUVendor;      // the 12-byte vendor identification, or empty
  std::uint32_t CPUFamily = 0;
  std::uint32_t CPUModel = 0;

  friend bool operator==(const Features&, const Features&) = default;
};

// The one predicate of the AVX2 level: AVX2 code here always uses FMA as well.
inline bool UsesAVX2(const Features& f) { return f.HasAVX2 && f.HasFMA; }

// The feature record of the running processor, as a copy; the forced record when a test has
// installed one. The first call detects; later calls are one atomic load and a copy.
// [any-thread]
Features DetectFeatures();

// LFENCE, then RDTSC: EDX << 32 | EAX.
std::int64_t ReadCycleCounter();

// Sets the counter frequency to 0 and calibrates the cycle counter by a 10 ms busy wait.
// [main-thread & loading]
void initCycleCounter();
// The same, with during() run inside the calibration window: the wait then lasts only what is
// left of the 10 ms, and the counter is measured over the whole window as before.
// [main-thread & loading]
void initCycleCounterAround(void (*during)());

// Results of the calibration; nothing in the module reads them.
std::int64_t CyclesPerNanosecond();
std::int64_t CounterFrequencyHz();

struct CPUIDResult {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// What the decoder reads: CPUID leaves 0, 1 and 7 (subleaf 0), and XCR0 when the system has
// enabled XGETBV (CPUID.1:ECX bit 27, OSXSAVE). A leaf the processor lacks stays zero.
struct ProbeValues {
  CPUIDResult leaf0;
  CPUIDResult leaf1;
  CPUIDResult leaf7;
  std::uint64_t xcr0 = 0;
};

// The instructions the probe executes, injectable so tests can play any processor.
struct ProbeOps {
  CPUIDResult (*cpuid)(std::uint32_t leaf, std::uint32_t subleaf, void* ctx) = nullptr;
  std::uint64_t (*xgetbv)(void* ctx) = nullptr;  // XCR0
  void* ctx = nullptr;
};

// The running processor's instructions.
ProbeOps NativeProbe();

// Reads the leaves through ops: leaf 1 only when leaf 0 reports it, leaf 7 only when the
// highest basic leaf is 7 or more, XGETBV only when OSXSAVE is set (it faults otherwise).
ProbeValues ReadProbe(const ProbeOps& ops);

// The feature record of a set of probe values. Pure.
Features DecodeFeatures(const ProbeValues& v);

// Detection with its own published record: the process has one (behind DetectFeatures); tests
// make their own to watch concurrent first calls.
class Detector {
 public:
  constexpr Detector() = default;
  constexpr explicit Detector(ProbeOps (*ops)()) : ops_(ops) {}
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;
  ~Detector();

  Features Detect();
  // How many times the probe has been read (0 or 1).
  int Detections() const { return detections_.load(std::memory_order_acquire); }

 private:
  Features detectSlow();

  ProbeOps (*ops_)() = NativeProbe;
  std::atomic<const Features*> detected_{nullptr};
  std::mutex mu_;
  std::atomic<int> detections_{0};
};

// Detections of the process-wide record so far (0 before the first DetectFeatures call).
int ProcessDetections();

namespace testing {

// Test only: while alive, DetectFeatures returns this record; the previous override (or none)
// comes back when it ends. Not for use while other threads call DetectFeatures.
class ScopedForcedFeatures {
 public:
  explicit ScopedForcedFeatures(const Features& f);
  ~ScopedForcedFeatures();
  ScopedForcedFeatures(const ScopedForcedFeatures&) = delete;
  ScopedForcedFeatures& operator=(const ScopedForcedFeatures&) = delete;

 private:
  Features record_;
  const Features* previous_;
};

}  // namespace testing
}  // namespace ostrel::fft::cpu
