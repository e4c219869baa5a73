#pragma once
// Filling the two codelet registries at load: eight row tables, one Register per row in table
// order, and an append-only record of every Register call for inspection from outside.
//
// Registration tests no processor feature and runs none of the registered code: every row is
// registered everywhere, and the choice among a size's entries is made at lookup.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/registry/registry.hpp"

namespace ostrel::fft::kernels {

// One registration row: every field of the entry but Algorithm (always KernelDIT) and
// RankBelowGeneric (no row sets it). The hooks are both set or both null.
template <class C>
struct CodeletRow {
  std::int64_t Size;
  fftypes::CodeletFunc<C> Forward;
  fftypes::CodeletFunc<C> Inverse;
  fftypes::SIMDLevel Level;
  const char* Signature;
  std::int64_t Priority;
  fftypes::KernelType Type;
  fftypes::SIMDLevel RankLevel = fftypes::SIMDNone;
  registry::TwiddleSizeFunc TwiddleSize = nullptr;
  registry::PrepareTwiddleFunc<C> PrepareTwiddle = nullptr;
};

// What one Register call handed over, in call order.
struct RegistrationRecord {
  std::string_view Registry;  // "Registry64" or "Registry128"
  std::int64_t Size;
  std::string_view Signature;
  fftypes::SIMDLevel Level;
  std::int64_t Priority;
  int Rank;  // -1 .. 4, as the registry orders by
  fftypes::KernelType Type;
  registry::TwiddleSizeFunc TwiddleSize;  // null: called with the plain table
};

// Every Register call so far, in call order. Written only by the load thread, before any reader.
std::span<const RegistrationRecord> RegistrationRecords();

// The eight registration steps, in the order initCodeletRegistry runs them.
void registerDITCodelets64();
void registerDITCodelets128();
void registerSSE2DITCodelets64();
void registerSSE2DITCodelets128();
void registerAVX2DITCodelets64();
void registerAVX2DITCodelets128();
void registerAVX512DITCodelets64();
void registerAVX512DITCodelets128();

// Runs the eight steps above in order. Call exactly once, after the registries exist and the
// kernel tables are built (InitCodeletRegistration does). [main-thread & loading]
void initCodeletRegistry();

// A new copy of the twiddle table entry's function of the direction is called with: the table
// its hooks prepare, or else the forward table of its size. For callers outside the engine
// (tools, tests, benchmarks), which keep it for as long as they call the entry.
template <class C>
std::vector<C> EntryTwiddleTable(const registry::CodeletEntry<C>& e, bool inverse) {
  if (e.TwiddleSize != nullptr && e.PrepareTwiddle != nullptr) {
    const std::int64_t count = e.TwiddleSize(e.Size);
    if (count > 0) {
      std::vector<C> t(static_cast<std::size_t>(count));
      e.PrepareTwiddle(e.Size, inverse, t);
      return t;
    }
  }
  return math::ComputeTwiddleFactors<C>(e.Size);
}

namespace detail {
// One Register per row, in order, on Registry64 resp. Registry128.
void registerRows(std::span<const CodeletRow<fftypes::Complex64>> rows);
void registerRows(std::span<const CodeletRow<fftypes::Complex128>> rows);
}  // namespace detail

}  // namespace ostrel::fft::kernels
