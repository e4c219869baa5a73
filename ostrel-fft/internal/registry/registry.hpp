#pragma once
// The codelet registries: per element type, the registered codelets of each transform size in
// selection order (rank, then priority, both descending; ties in registration order).
//
// Writers (the load-time registration) take a mutex and publish a new immutable snapshot; a
// reader takes no lock and allocates nothing: one acquire load, a binary search, a scan of at
// most a dozen entries. Every snapshot and every list ever published lives as long as the
// registry, so an entry a reader holds never goes away.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/fftypes/fftypes.hpp"
#include "support/immortal.hpp"

namespace ostrel::fft::registry {

// Elements of an entry's prepared twiddle table for size n; 0 or less: none for n.
using TwiddleSizeFunc = std::int64_t (*)(std::int64_t n);
// Fills a prepared twiddle table for n and the direction.
template <class C>
using PrepareTwiddleFunc = void (*)(std::int64_t n, bool inverse, std::span<C> dst);

template <class C>
struct CodeletEntry {
  std::int64_t Size = 0;
  fftypes::CodeletFunc<C> Forward = nullptr;
  fftypes::CodeletFunc<C> Inverse = nullptr;  // normalised by 1/n
  fftypes::KernelStrategy Algorithm = fftypes::KernelAuto;
  fftypes::SIMDLevel SIMDLevel = fftypes::SIMDNone;  // what the codelet needs to run
  std::string Signature;                             // e.g. "dit256_radix4_avx2"
  std::int64_t Priority = 0;                         // higher first; negative: never selected
  fftypes::KernelType KernelType = fftypes::KernelTypeCore;
  fftypes::SIMDLevel RankLevel = fftypes::SIMDNone;  // level it ranks at, when not 0
  bool RankBelowGeneric = false;
  TwiddleSizeFunc TwiddleSize = nullptr;
  PrepareTwiddleFunc<C> PrepareTwiddle = nullptr;
};

// -1 below generic, else RankLevel when set, else SIMDLevel.
template <class C>
int Rank(const CodeletEntry<C>& e) {
  if (e.RankBelowGeneric) {
    return -1;
  }
  return e.RankLevel != 0 ? e.RankLevel : e.SIMDLevel;
}

// Whether a processor with features f runs code of level. AVX2 needs FMA as well.
bool CPUSupports(const cpu::Features& f, fftypes::SIMDLevel level);

template <class C>
class CodeletRegistry {
 public:
  using Entry = CodeletEntry<C>;
  // One size's entries in selection order. Never changed once published.
  struct List {
    std::vector<Entry> entries;
    const List* olderList = nullptr;  // ownership chain
  };
  // Size -> list, sorted by size. Never changed once published.
  struct Snapshot {
    std::vector<std::pair<std::int64_t, const List*>> bySize;
    const Snapshot* olderSnapshot = nullptr;  // ownership chain

    const List* find(std::int64_t size) const;
  };

  constexpr CodeletRegistry() = default;
  CodeletRegistry(const CodeletRegistry&) = delete;
  CodeletRegistry& operator=(const CodeletRegistry&) = delete;
  ~CodeletRegistry();

  // Publishes the empty snapshot when nothing is published yet. [main-thread & loading]
  void Create();

  // Adds a copy of e. Nothing is validated. [any-thread, serialised]
  void Register(const Entry& e);

  // The first entry of size with a non-negative priority whose level f supports, or null.
  // Lock-free and allocation-free. [any-thread]
  const Entry* Lookup(std::int64_t size, const cpu::Features& f) const;

  // The current snapshot; null until something is published (reads as empty).
  const Snapshot* snapshot() const { return codelets_.load(std::memory_order_acquire); }

 private:
  std::mutex mu_;
  std::atomic<const Snapshot*> codelets_{nullptr};
  const List* lists_ = nullptr;  // every list ever published, guarded by mu_
};

// A new registry that already holds the empty snapshot.
template <class C>
std::unique_ptr<CodeletRegistry<C>> NewCodeletRegistry() {
  auto r = std::make_unique<CodeletRegistry<C>>();
  r->Create();
  return r;
}

// Single and double precision; never destroyed, empty until the load-time initialisation.
extern support::Immortal<CodeletRegistry<fftypes::Complex64>> Registry64;
extern support::Immortal<CodeletRegistry<fftypes::Complex128>> Registry128;

// Creates Registry64, then Registry128. [main-thread & loading]
void InitRegistries();

}  // namespace ostrel::fft::registry
