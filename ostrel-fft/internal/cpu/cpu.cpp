/*
 * Probes the x86-64 processor, decodes the raw register values into a feature record and measures
 * how fast the time-stamp counter runs. A feature query looks for a forced record first and
 * otherwise asks the process-wide detector, which reads and decodes under its mutex once and then
 * serves copies through an atomic pointer. Reading and decoding are separate steps, so scripted
 * probe values can stand in for a real processor. The calibration keeps its window in plain
 * file-level variables: opening must come before closing, and two calibrations must not overlap.
 */
#include "ostrel-fft/internal/cpu/cpu.hpp"

#include <cpuid.h>
#include <x86intrin.h>

#include <chrono>
#include <cstring>

#include "support/immortal.hpp"

namespace ostrel::fft::cpu {

namespace {

constexpr bool bit(std::uint32_t v, int b) { return ((v >> b) & 1u) != 0; }

CPUIDResult nativeCPUID(std::uint32_t leaf, std::uint32_t subleaf, void*) {
  CPUIDResult r;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

std::uint64_t nativeXGETBV(void*) {
  // Encoded as bytes: the mnemonic needs -mxsave, and this is baseline code.
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0u));
  return (std::uint64_t{hi} << 32) | lo;
}

// Null means no override. The pointer is borrowed: the record lives inside the
// ScopedForcedFeatures object that installed it.
constinit std::atomic<const Features*> forcedFeatures{nullptr};
constinit support::Immortal<Detector> processDetector;

constinit std::atomic<std::int64_t> cyclesPerNanosecond{0};
constinit std::atomic<std::int64_t> counterFrequencyHz{0};

using CalibrationClock = std::chrono::steady_clock;

// The calibration window: opened by startCalibration, closed by finishCalibration.
constinit CalibrationClock::time_point calibrationStart{};
constinit std::int64_t calibrationCycles = 0;

void startCalibration() {
  calibrationStart = CalibrationClock::now();
  calibrationCycles = ReadCycleCounter();
}

// Busy-waits (nothing sleeps or yields) until 10 ms have passed since the window opened, then
// stores the cycles per nanosecond over the whole window.
void finishCalibration() {
  const auto t0 = calibrationStart;
  while (CalibrationClock::now() - t0 < std::chrono::milliseconds(10)) {
  }
  const std::int64_t end = ReadCycleCounter();
  // The clock is read outside the counter at both ends of the window, so the nanoseconds span
  // slightly more than the cycles.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(CalibrationClock::now() - t0).count();
  // Guards the division against zero and keeps a counter that ran backwards from turning into a
  // huge unsigned value; the earlier result then stays. The quotient truncates: 29,000,000 cycles
  // over 10,000,000 ns stores 2.
  if (elapsed > 0 && end - calibrationCycles > 0) {
    cyclesPerNanosecond.store(
        static_cast<std::int64_t>(static_cast<std::uint64_t>(end - calibrationCycles) /
                                  static_cast<std::uint64_t>(elapsed)),
        std::memory_order_relaxed);
  }
}

}  // namespace

ProbeOps NativeProbe() { return ProbeOps{nativeCPUID, nativeXGETBV, nullptr}; }

ProbeValues ReadProbe(const ProbeOps& ops) {
  ProbeValues v;
  v.leaf0 = ops.cpuid(0, 0, ops.ctx);
  // A skipped leaf 1 stays zero, so the OSXSAVE test below fails too and XGETBV is not run.
  if (v.leaf0.eax >= 1) {
    v.leaf1 = ops.cpuid(1, 0, ops.ctx);
  }
  if (v.leaf0.eax >= 7) {
    v.leaf7 = ops.cpuid(7, 0, ops.ctx);
  }
  // XGETBV raises #UD unless the system has set CR4.OSXSAVE, which CPUID.1:ECX bit 27 reports.
  if (bit(v.leaf1.ecx, 27)) {
    v.xcr0 = ops.xgetbv(ops.ctx);
  }
  return v;
}

Features DecodeFeatures(const ProbeValues& v) {
  Features f;
  f.HasSSE = true;
  f.Architecture = "amd64";
  const std::uint32_t maxLeaf = v.leaf0.eax;
  if (maxLeaf == 0) {
    return f;
  }
  const CPUIDResult& l1 = v.leaf1;
  const bool osxsave = bit(l1.ecx, 27);
  // Both bits must be set, hence the comparison with the whole mask: XCR0 = 0x3 leaves 0x2 and
  // fails. The ZMM test likewise needs all three of its bits.
  const bool osYMM = osxsave && (v.xcr0 & 0x6) == 0x6;
  const bool osZMM = osYMM && (v.xcr0 & 0xE0) == 0xE0;
  f.HasSSE2 = bit(l1.edx, 26);
  f.HasSSE3 = bit(l1.ecx, 0);
  f.HasSSSE3 = bit(l1.ecx, 9);
  f.HasSSE41 = bit(l1.ecx, 19);
  f.HasAVX = bit(l1.ecx, 28) && osYMM;
  f.HasFMA = bit(l1.ecx, 12);
  if (maxLeaf >= 7) {
    f.HasAVX2 = bit(v.leaf7.ebx, 5) && osYMM;
    f.HasAVX512 = bit(v.leaf7.ebx, 16) && osZMM;
  }

  char vendor[12];
  std::memcpy(vendor + 0, &v.leaf0.ebx, 4);
  std::memcpy(vendor + 4, &v.leaf0.edx, 4);
  std::memcpy(vendor + 8, &v.leaf0.ecx, 4);
  f.CPUVendor.assign(vendor, sizeof vendor);
  const std::uint32_t eax = l1.eax;
  const std::uint32_t baseFamily = (eax >> 8) & 0xF;
  const std::uint32_t baseModel = (eax >> 4) & 0xF;
  const std::uint32_t extFamily = (eax >> 20) & 0xFF;
  const std::uint32_t extModel = (eax >> 16) & 0xF;
  // For EAX 0x00A20F12 the base family is 15 and the extended one 10, giving 25; the model is 1 +
  // 16 * 2 = 33.
  f.CPUFamily = baseFamily == 15 ? baseFamily + extFamily : baseFamily;
  f.CPUModel = (baseFamily == 6 || baseFamily == 15) ? baseModel + 16 * extModel : baseModel;
  return f;
}

Detector::~Detector() { delete detected_.load(std::memory_order_relaxed); }

Features Detector::Detect() {
  if (const Features* d = detected_.load(std::memory_order_acquire)) {
    return *d;
  }
  return detectSlow();
}

Features Detector::detectSlow() {
  std::lock_guard<std::mutex> lock(mu_);
  // Another caller may have published while this one waited for the mutex; without this second
  // look it would probe again and leak the first record.
  if (const Features* d = detected_.load(std::memory_order_acquire)) {
    return *d;
  }
  const Features* record = new Features(DecodeFeatures(ReadProbe(ops_())));
  // Counted before the release store, so a thread that sees the record also sees the count.
  detections_.fetch_add(1, std::memory_order_acq_rel);
  // Published only once complete, and never changed afterwards.
  detected_.store(record, std::memory_order_release);
  return *record;
}

Features DetectFeatures() {
  if (const Features* f = forcedFeatures.load(std::memory_order_acquire)) {
    return *f;
  }
  return processDetector.value.Detect();
}

int ProcessDetections() { return processDetector.value.Detections(); }

std::int64_t ReadCycleCounter() {
  // Waits for earlier instructions to complete, so the counter is not read ahead of the work being
  // timed.
  _mm_lfence();
  return static_cast<std::int64_t>(__rdtsc());
}

void initCycleCounter() { initCycleCounterAround(nullptr); }

void initCycleCounterAround(void (*during)()) {
  counterFrequencyHz.store(0, std::memory_order_relaxed);
  startCalibration();
  if (during != nullptr) during();
  finishCalibration();
}

std::int64_t CyclesPerNanosecond() { return cyclesPerNanosecond.load(std::memory_order_relaxed); }
std::int64_t CounterFrequencyHz() { return counterFrequencyHz.load(std::memory_order_relaxed); }

namespace testing {

ScopedForcedFeatures::ScopedForcedFeatures(const Features& f)
    : record_(f), previous_(forcedFeatures.exchange(&record_, std::memory_order_acq_rel)) {}

ScopedForcedFeatures::~ScopedForcedFeatures() {
  // Overrides must end in reverse order of creation, or this would reinstall a pointer to a record
  // already destroyed.
  forcedFeatures.store(previous_, std::memory_order_release);
}

}  // namespace testing
}  // namespace ostrel::fft::cpu
