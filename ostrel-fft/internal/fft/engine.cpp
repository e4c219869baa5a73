#include "ostrel-fft/internal/fft/engine.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "ostrel-fft/internal/asm/amd64/avx2.hpp"
#include "ostrel-fft/internal/concurrent/insert_only_map.hpp"
#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/fft/elementwise.hpp"
#include "ostrel-fft/internal/kernels/butterflies.hpp"
#include "ostrel-fft/internal/kernels/complex.hpp"
#include "ostrel-fft/internal/kernels/twiddle_cache.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "support/immortal.hpp"

namespace ostrel::fft::fft {

namespace {

using kernels::add;
using kernels::Conj;
using kernels::mul;
using kernels::sub;

template <class C>
constexpr bool isSingle = std::is_same_v<C, Complex64>;

[[noreturn]] void driverCannotExecute(std::int64_t radix) {
  throw fftypes::ContractViolation("ostrelfft: mixed-radix driver cannot execute radix " +
                                   std::to_string(radix) + " (scheduler/driver contract violation)");
}

[[noreturn]] void refuse(const char* what) {
  throw fftypes::ContractViolation(std::string("ostrelfft: mixed-radix transform ") + what);
}

// A broken contract of an exported routine, raised before the routine touches any array.
[[noreturn]] void breach(const char* routine, const char* what) {
  throw fftypes::ContractViolation(std::string("ostrelfft: ") + routine + " " + what);
}

bool usesAVX2() { return cpu::UsesAVX2(cpu::DetectFeatures()); }

// --- Butterflies by element type ---

template <class C>
std::array<C, 3> bfly3(bool inv, C a0, C a1, C a2) {
  if constexpr (isSingle<C>) {
    return inv ? kernels::Butterfly3InverseComplex64(a0, a1, a2)
               : kernels::Butterfly3ForwardComplex64(a0, a1, a2);
  } else {
    return inv ? kernels::Butterfly3InverseComplex128(a0, a1, a2)
               : kernels::Butterfly3ForwardComplex128(a0, a1, a2);
  }
}
template <class C>
std::array<C, 4> bfly4(bool inv, C a0, C a1, C a2, C a3) {
  if constexpr (isSingle<C>) {
    return inv ? kernels::Butterfly4InverseComplex64(a0, a1, a2, a3)
               : kernels::Butterfly4ForwardComplex64(a0, a1, a2, a3);
  } else {
    return inv ? kernels::Butterfly4InverseComplex128(a0, a1, a2, a3)
               : kernels::Butterfly4ForwardComplex128(a0, a1, a2, a3);
  }
}
template <class C>
std::array<C, 5> bfly5(bool inv, C a0, C a1, C a2, C a3, C a4) {
  if constexpr (isSingle<C>) {
    return inv ? kernels::Butterfly5InverseComplex64(a0, a1, a2, a3, a4)
               : kernels::Butterfly5ForwardComplex64(a0, a1, a2, a3, a4);
  } else {
    return inv ? kernels::Butterfly5InverseComplex128(a0, a1, a2, a3, a4)
               : kernels::Butterfly5ForwardComplex128(a0, a1, a2, a3, a4);
  }
}
template <class C>
std::array<C, 8> bfly8(bool inv, const std::array<C, 8>& x) {
  if constexpr (isSingle<C>) {
    return inv ? kernels::Butterfly8InverseComplex64(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7])
               : kernels::Butterfly8ForwardComplex64(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
  } else {
    return inv
               ? kernels::Butterfly8InverseComplex128(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7])
               : kernels::Butterfly8ForwardComplex128(x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7]);
  }
}
template <class C>
void bfly7(bool inv, std::array<C, 7>& a) {
  if constexpr (isSingle<C>) {
    inv ? kernels::Butterfly7InverseComplex64(a) : kernels::Butterfly7ForwardComplex64(a);
  } else {
    inv ? kernels::Butterfly7InverseComplex128(a) : kernels::Butterfly7ForwardComplex128(a);
  }
}
template <class C>
void bfly11(bool inv, std::array<C, 11>& a) {
  if constexpr (isSingle<C>) {
    inv ? kernels::Butterfly11InverseComplex64(a) : kernels::Butterfly11ForwardComplex64(a);
  } else {
    inv ? kernels::Butterfly11InverseComplex128(a) : kernels::Butterfly11ForwardComplex128(a);
  }
}

// The R-point butterfly of a[0 .. R-1] stored to dst[k + q·span]. R must be one of 2, 3, 4, 5,
// 7, 8, 11 (the callers test it first).
template <class C>
void combine(std::span<C> dst, std::int64_t k, std::int64_t span, std::int64_t radix, bool inv,
             const C* a) {
  auto store = [&](const auto& y) {
    for (std::size_t q = 0; q < y.size(); ++q) {
      dst[static_cast<std::size_t>(k + static_cast<std::int64_t>(q) * span)] = y[q];
    }
  };
  switch (radix) {
    case 2:
      store(std::array<C, 2>{add(a[0], a[1]), sub(a[0], a[1])});
      break;
    case 3:
      store(bfly3(inv, a[0], a[1], a[2]));
      break;
    case 4:
      store(bfly4(inv, a[0], a[1], a[2], a[3]));
      break;
    case 5:
      store(bfly5(inv, a[0], a[1], a[2], a[3], a[4]));
      break;
    case 7: {
      std::array<C, 7> v;
      std::copy(a, a + 7, v.begin());
      bfly7(inv, v);
      store(v);
      break;
    }
    case 8: {
      std::array<C, 8> v;
      std::copy(a, a + 8, v.begin());
      store(bfly8(inv, v));
      break;
    }
    case 11: {
      std::array<C, 11> v;
      std::copy(a, a + 11, v.begin());
      bfly11(inv, v);
      store(v);
      break;
    }
    default:
      break;
  }
}

bool isEngineRadix(std::int64_t r) {
  return r == 2 || r == 3 || r == 4 || r == 5 || r == 7 || r == 8 || r == 11;
}

// --- Stage twiddles ---

struct stageTwiddleKey {
  std::int64_t n;
  std::int64_t radix;
  bool inverse;
  friend bool operator==(const stageTwiddleKey&, const stageTwiddleKey&) = default;
};
struct stageTwiddleKeyHash {
  std::size_t operator()(const stageTwiddleKey& k) const noexcept {
    return std::hash<std::int64_t>{}(k.n * 31 + k.radix * 2 + (k.inverse ? 1 : 0));
  }
};
struct sizeHash {
  std::size_t operator()(std::int64_t n) const noexcept { return std::hash<std::int64_t>{}(n); }
};

template <class C>
using stageTwiddleCache = concurrent::InsertOnlyMap<stageTwiddleKey, std::vector<C>, stageTwiddleKeyHash>;
template <class C>
using leafTwiddleCache = concurrent::InsertOnlyMap<std::int64_t, std::vector<C>, sizeHash>;

constinit support::Immortal<stageTwiddleCache<Complex64>> stageTwiddleCache64;
constinit support::Immortal<stageTwiddleCache<Complex128>> stageTwiddleCache128;
constinit support::Immortal<leafTwiddleCache<Complex64>> leafTwiddleCache64;
constinit support::Immortal<leafTwiddleCache<Complex128>> leafTwiddleCache128;

template <class C>
stageTwiddleCache<C>& stageCache() {
  if constexpr (isSingle<C>) {
    return stageTwiddleCache64.value;
  } else {
    return stageTwiddleCache128.value;
  }
}
template <class C>
leafTwiddleCache<C>& leafCache() {
  if constexpr (isSingle<C>) {
    return leafTwiddleCache64.value;
  } else {
    return leafTwiddleCache128.value;
  }
}

template <class C>
std::span<const C> stageTwiddle(std::int64_t n, std::int64_t radix, std::int64_t step,
                                std::int64_t tableLen, bool inverse) {
  if (n <= 0 || step <= 0 || step > std::numeric_limits<std::int64_t>::max() / n ||
      tableLen != n * step || radix < 2 || !mixedRadixStageVectorizable(n, radix)) {
    return {};
  }
  const stageTwiddleKey key{n, radix, inverse};
  auto& cache = stageCache<C>();
  if (const auto* t = cache.Find(key)) {
    return *t;
  }
  const std::vector<C> f = math::ComputeTwiddleFactors<C>(n);
  std::vector<C> table(static_cast<std::size_t>(n));
  const std::int64_t span = n / radix;
  for (std::int64_t k = 0; k < span; ++k) {
    table[static_cast<std::size_t>(k)] = C{1, 0};
  }
  for (std::int64_t j = 1; j < radix; ++j) {
    for (std::int64_t k = 0; k < span; ++k) {
      C w = f[static_cast<std::size_t>(j * k)];
      if (inverse) {
        w.im = -w.im;
      }
      table[static_cast<std::size_t>(j * span + k)] = w;
    }
  }
  return cache.Insert(key, std::move(table));
}

// --- Stages ---

template <class C>
void stageTail(std::span<C> dst, std::span<const C> input, std::span<const C> table,
               std::int64_t span, std::int64_t radix, bool inverse, std::int64_t from) {
  if (radix != 3 && radix != 5 && radix != 7 && radix != 11) {
    return;
  }
  std::array<C, 11> a;
  for (std::int64_t k = from; k < span; ++k) {
    a[0] = input[static_cast<std::size_t>(k)];
    for (std::int64_t j = 1; j < radix; ++j) {
      const auto i = static_cast<std::size_t>(k + j * span);
      a[static_cast<std::size_t>(j)] = mul(input[i], table[i]);
    }
    combine<C>(dst, k, span, radix, inverse, a.data());
  }
}

template <class C>
using stageKernelFunc = void (*)(std::span<C>, std::span<const C>, std::span<const C>,
                                 std::int64_t, bool);

// The AVX2 stage kernel of radix 3, 5, 7 or 11.
template <class C>
stageKernelFunc<C> stageKernel(std::int64_t radix) {
  std::array<stageKernelFunc<C>, 4> k;
  if constexpr (isSingle<C>) {
    k = {amd64::MixedRadixStage3Complex64AVX2Asm, amd64::MixedRadixStage5Complex64AVX2Asm,
         amd64::MixedRadixStage7Complex64AVX2Asm, amd64::MixedRadixStage11Complex64AVX2Asm};
  } else {
    k = {amd64::MixedRadixStage3Complex128AVX2Asm, amd64::MixedRadixStage5Complex128AVX2Asm,
         amd64::MixedRadixStage7Complex128AVX2Asm, amd64::MixedRadixStage11Complex128AVX2Asm};
  }
  return k[radix == 3 ? 0 : radix == 5 ? 1 : radix == 7 ? 2 : 3];
}

template <class C>
bool stageAsm(std::span<C> dst, std::span<const C> input, std::span<const C> table,
              std::int64_t n, std::int64_t span, std::int64_t radix, bool inverse) {
  const auto un = static_cast<std::size_t>(n);
  if (span < mixedRadixStageAsmMinSpan || n < 0 || dst.size() < un || input.size() < un ||
      table.size() < un || !usesAVX2() || (radix != 3 && radix != 5 && radix != 7 && radix != 11) ||
      span > n / radix) {
    return false;
  }
  stageKernel<C>(radix)(dst, input, table, span, inverse);
  const std::int64_t lanes = isSingle<C> ? 4 : 2;
  stageTail<C>(dst, input, table, span, radix, inverse, span / lanes * lanes);
  return true;
}

template <class C>
void generalStage(std::span<C> dst, std::span<C> input, std::span<const C> table, std::int64_t n,
                  std::int64_t span, std::int64_t radix, bool inverse) {
  // Tested before the multiply below rewrites the input.
  if (!isEngineRadix(radix)) {
    throw fftypes::ContractViolation("ostrelfft: mixed-radix stage reached an unvectorizable radix");
  }
  if (stageAsm<C>(dst, input, table, n, span, radix, inverse)) {
    return;
  }
  const auto us = static_cast<std::size_t>(span);
  const auto un = static_cast<std::size_t>(n);
  if constexpr (isSingle<C>) {
    ComplexMulArrayInPlaceComplex64(input.subspan(us, un - us), table.subspan(us, un - us));
  } else {
    ComplexMulArrayInPlaceComplex128(input.subspan(us, un - us), table.subspan(us, un - us));
  }
  std::array<C, 11> x;
  for (std::int64_t k = 0; k < span; ++k) {
    for (std::int64_t j = 0; j < radix; ++j) {
      x[static_cast<std::size_t>(j)] = input[static_cast<std::size_t>(k + j * span)];
    }
    combine<C>(dst, k, span, radix, inverse, x.data());
  }
}

// The table-free stage: strided twiddles twiddle[q·k·step], conjugated when inverse. It runs the
// radices `accepts` admits and fails at k = 0 on any other (not at all when span is 0).
template <class C>
void stridedStage(std::span<C> dst, std::span<const C> input, std::span<const C> twiddle,
                  std::int64_t span, std::int64_t step, std::int64_t radix, bool inverse,
                  bool (*accepts)(std::int64_t)) {
  std::array<C, 11> a;
  for (std::int64_t k = 0; k < span; ++k) {
    if (!accepts(radix)) {
      driverCannotExecute(radix);
    }
    const std::int64_t e = step * k;
    a[0] = input[static_cast<std::size_t>(k)];
    for (std::int64_t q = 1; q < radix; ++q) {
      C w = twiddle[static_cast<std::size_t>(q * e)];
      if (inverse) {
        w = Conj(w);
      }
      a[static_cast<std::size_t>(q)] = mul(input[static_cast<std::size_t>(k + q * span)], w);
    }
    combine<C>(dst, k, span, radix, inverse, a.data());
  }
}

bool isWideRadix(std::int64_t r) { return r == 7 || r == 8 || r == 11; }
bool isInlineRadix(std::int64_t r) { return r == 2 || r == 3 || r == 4 || r == 5; }

template <class C>
void wideScalarStage(std::span<C> dst, std::span<const C> input, std::span<const C> twiddle,
                     std::int64_t span, std::int64_t step, std::int64_t radix, bool inverse) {
  stridedStage<C>(dst, input, twiddle, span, step, radix, inverse, isWideRadix);
}

// --- Driver ---

template <class C>
RecursiveStepFunc<C>& recursiveStep() {
  if constexpr (isSingle<C>) {
    return recursiveStep64;
  } else {
    return recursiveStep128;
  }
}

template <class C>
void portableStep(std::span<C> dst, std::span<const C> src, std::span<C> work, std::int64_t n,
                  std::int64_t stride, std::int64_t step, std::span<const int> radices,
                  std::span<const C> twiddle, bool inverse, const registry::CodeletEntry<C>* leaf) {
  if (n == 1) {
    dst[0] = src[0];
    return;
  }
  const std::int64_t radix = radices[0];
  const std::int64_t span = n / radix;
  const std::span<const int> rest = radices.subspan(1);
  const auto us = static_cast<std::size_t>(span);
  for (std::int64_t j = 0; j < radix; ++j) {
    const auto at = static_cast<std::size_t>(j) * us;
    const auto from = static_cast<std::size_t>(j * stride);
    if (rest.empty()) {
      dst[at] = src[from];
    } else {
      // Through the variable, so that the leaf step sees every level.
      recursiveStep<C>()(work.subspan(at), src.subspan(from), dst.subspan(at), span,
                         stride * radix, step * radix, rest, twiddle, inverse, leaf);
    }
  }
  std::span<C> input = rest.empty() ? dst : work;
  const auto tableLen = static_cast<std::int64_t>(twiddle.size());
  const std::span<const C> table = stageTwiddle<C>(n, radix, step, tableLen, inverse);
  if (!table.empty()) {
    generalStage<C>(dst, input, table, n, span, radix, inverse);
    return;
  }
  if (isWideRadix(radix)) {
    wideScalarStage<C>(dst, input, twiddle, span, step, radix, inverse);
    return;
  }
  stridedStage<C>(dst, input, twiddle, span, step, radix, inverse, isInlineRadix);
}

template <class C>
const registry::CodeletEntry<C>* codeletFor(std::int64_t n) {
  const cpu::Features f = cpu::DetectFeatures();
  const registry::CodeletEntry<C>* e;
  if constexpr (isSingle<C>) {
    e = registry::Registry64.value.Lookup(n, f);
  } else {
    e = registry::Registry128.value.Lookup(n, f);
  }
  if (e == nullptr || e->SIMDLevel < fftypes::SIMDAVX2 || e->Forward == nullptr ||
      e->Inverse == nullptr) {
    return nullptr;
  }
  return e;
}

template <class C>
std::span<const C> leafTwiddle(std::int64_t n) {
  if (n < 1) {
    return {};
  }
  auto& cache = leafCache<C>();
  if (const auto* t = cache.Find(n)) {
    return *t;
  }
  return cache.Insert(n, math::ComputeTwiddleFactors<C>(n));
}

template <class C>
void leafStep(std::span<C> dst, std::span<const C> src, std::span<C> work, std::int64_t n,
              std::int64_t stride, std::int64_t step, std::span<const int> radices,
              std::span<const C> twiddle, bool inverse, const registry::CodeletEntry<C>* leaf) {
  // A smaller leaf would transform a prefix and answer true: only an entry of n points runs.
  if (leaf == nullptr || radices.size() != 1 || leaf->Size != n) {
    portableStep<C>(dst, src, work, n, stride, step, radices, twiddle, inverse, leaf);
    return;
  }
  const auto un = static_cast<std::size_t>(n);
  std::span<const C> input;
  if (stride == 1) {
    input = src.first(un);
  } else {
    for (std::size_t i = 0; i < un; ++i) {
      work[i] = src[i * static_cast<std::size_t>(stride)];
    }
    input = std::span<const C>(work.first(un));
  }
  bool ran = false;
  {
    std::span<const C> tw;
    if constexpr (isSingle<C>) {
      tw = kernels::GetPreparedTwiddle64(*leaf, n, inverse);
    } else {
      tw = kernels::GetPreparedTwiddle128(*leaf, n, inverse);
    }
    std::optional<MRScratch<C>> strided;
    if (tw.empty()) {
      if (n > 0 && step > 0 && static_cast<std::int64_t>(twiddle.size()) == n * step) {
        tw = leafTwiddle<C>(n);
      } else {
        strided.emplace(n);
        std::span<C> t = strided->span();
        if (t.size() == un) {
          for (std::size_t i = 0; i < un; ++i) {
            t[i] = twiddle[i * static_cast<std::size_t>(step)];
          }
          tw = t;
        }
      }
    }
    MRScratch<C> scratch(n);
    // Without its arrays (memory ran out) the codelet is not called: the portable step needs none.
    if (!tw.empty() && scratch.span().size() == un) {
      const auto run = inverse ? leaf->Inverse : leaf->Forward;
      ran = run(dst.first(un), input, tw, scratch.span());
    }
    if (ran && inverse) {
      // Undoes the codelet's own 1/n: the engine is unnormalised.
      if constexpr (isSingle<C>) {
        ScaleComplex64InPlace(dst.first(un), static_cast<float>(n));
      } else {
        ScaleComplex128InPlace(dst.first(un), static_cast<double>(n));
      }
    }
    if (!ran) {
      portableStep<C>(dst, src, work, n, stride, step, radices, twiddle, inverse, leaf);
    }
  }
}

// --- Scratch pools ---

// The free list always has room for every array the pool made, so a lease that ends never
// allocates (and never fails).
template <class C>
struct scratchPool {
  std::vector<std::vector<C>*> free;
  std::size_t made = 0;
  ~scratchPool() {
    for (auto* a : free) {
      delete a;
    }
  }
};

template <class C>
scratchPool<C>& threadPool() {
  thread_local scratchPool<C> pool;
  return pool;
}

// --- Contract checks of the exported routines ---

// a·b for non-negative a and b, or -1 when it does not fit.
std::int64_t productOrNone(std::int64_t a, std::int64_t b) {
  if (a < 0 || b < 0 || (b != 0 && a > std::numeric_limits<std::int64_t>::max() / b)) return -1;
  return a * b;
}

template <class C>
void checkStep(const char* routine, std::span<C> dst, std::span<const C> src, std::span<C> work,
               std::int64_t n, std::int64_t stride, std::int64_t step,
               std::span<const int> radices, std::span<const C> twiddle) {
  if (n < 1) breach(routine, "size below 1");
  std::int64_t product = 1;
  for (const int r : radices) {
    if (r < 2) breach(routine, "radix below 2");
    if (product > n) breach(routine, "radices do not multiply to the size");
    product *= r;
  }
  if (product != n) breach(routine, "radices do not multiply to the size");
  const auto un = static_cast<std::size_t>(n);
  if (dst.size() < un || work.size() < un) {
    breach(routine, "destination or work array shorter than the size");
  }
  const std::int64_t reach = productOrNone(n - 1, stride);
  if (stride < 1 || reach < 0 || reach == std::numeric_limits<std::int64_t>::max()) {
    breach(routine, "stride below 1 or too large");
  }
  if (static_cast<std::int64_t>(src.size()) < reach + 1) {
    breach(routine, "source shorter than (n-1)*stride+1");
  }
  const std::int64_t entries = productOrNone(n, step);
  if (step < 1 || entries < 0 || static_cast<std::int64_t>(twiddle.size()) < entries) {
    breach(routine, "twiddle table shorter than n*step");
  }
}

// dst and input of a stage over radix·span points, and the table beside them.
void checkStage(const char* routine, std::size_t dst, std::size_t input, std::size_t table,
                std::int64_t n, std::int64_t span, std::int64_t radix) {
  if (span < 0 || productOrNone(radix, span) != n) breach(routine, "size is not radix*span");
  const auto un = static_cast<std::size_t>(n);
  if (dst < un || input < un) breach(routine, "destination or input shorter than radix*span");
  if (table < un) breach(routine, "table shorter than radix*span");
}

// The wide stage tests its radix first, as at its first column, then the arrays it indexes.
template <class C>
void checkWideStage(const char* routine, std::span<C> dst, std::span<const C> input,
                    std::span<const C> twiddle, std::int64_t span, std::int64_t step,
                    std::int64_t radix) {
  if (span > 0 && !isWideRadix(radix)) driverCannotExecute(radix);
  if (span <= 0) return;
  const std::int64_t n = productOrNone(radix, span);
  if (n < 0) breach(routine, "size is not radix*span");
  const auto un = static_cast<std::size_t>(n);
  if (dst.size() < un || input.size() < un) {
    breach(routine, "destination or input shorter than radix*span");
  }
  const std::int64_t last = productOrNone((radix - 1) * (span - 1), step);
  if (step < 1 || last < 0 || static_cast<std::int64_t>(twiddle.size()) <= last) {
    breach(routine, "twiddle table shorter than (radix-1)*(span-1)*step+1");
  }
}

// --- Checked entry ---

bool overlaps(const void* a, std::size_t an, const void* b, std::size_t bn) {
  const auto pa = reinterpret_cast<std::uintptr_t>(a);
  const auto pb = reinterpret_cast<std::uintptr_t>(b);
  return an != 0 && bn != 0 && pa < pb + bn && pb < pa + an;
}

template <class C>
void checkedTransform(std::span<C> dst, std::span<const C> src, std::span<C> work, std::int64_t n,
                      std::int64_t stride, std::int64_t step, std::span<const int> radices,
                      std::span<const C> twiddle, bool inverse,
                      const registry::CodeletEntry<C>* leaf) {
  if (n < 1) {
    refuse("size below 1");
  }
  std::int64_t product = 1;
  for (const int r : radices) {
    if (!isEngineRadix(r)) {
      refuse("radix outside 2, 3, 4, 5, 7, 8, 11");
    }
    if (product > n) {
      refuse("radices do not multiply to the size");
    }
    product *= r;
  }
  if (product != n) {
    refuse("radices do not multiply to the size");
  }
  const auto un = static_cast<std::size_t>(n);
  if (dst.size() < un || work.size() < un) {
    refuse("destination or work array shorter than the size");
  }
  if (stride < 1 || stride > (std::numeric_limits<std::int64_t>::max() - 1) / n) {
    refuse("stride below 1 or too large");
  }
  if (static_cast<std::int64_t>(src.size()) < (n - 1) * stride + 1) {
    refuse("source shorter than (n-1)*stride+1");
  }
  if (step < 1 || step > std::numeric_limits<std::int64_t>::max() / n ||
      static_cast<std::int64_t>(twiddle.size()) != n * step) {
    refuse("twiddle table is not of n*step entries");
  }
  const std::size_t bytes = sizeof(C);
  if (overlaps(src.data(), src.size() * bytes, dst.data(), un * bytes) ||
      overlaps(src.data(), src.size() * bytes, work.data(), un * bytes) ||
      overlaps(dst.data(), un * bytes, work.data(), un * bytes)) {
    refuse("arrays overlap");
  }
  if (leaf != nullptr && (radices.empty() || leaf->Size != radices.back() ||
                          leaf->Forward == nullptr || leaf->Inverse == nullptr)) {
    refuse("leaf is not of the last radix's size");
  }
  const RecursiveStepFunc<C> run = recursiveStep<C>();
  if (run == nullptr) {
    refuse("engine functions not initialised");
  }
  run(dst.first(un), src, work.first(un), n, stride, step, radices, twiddle, inverse, leaf);
}

const registry::CodeletEntry<Complex64>* noLeaf64(std::int64_t) { return nullptr; }
const registry::CodeletEntry<Complex128>* noLeaf128(std::int64_t) { return nullptr; }
bool notSchedulable(std::int64_t) { return false; }
bool schedulable64(std::int64_t n) { return mixedRadixCodelet64(n) != nullptr; }
bool schedulable128(std::int64_t n) { return mixedRadixCodelet128(n) != nullptr; }

void initPortableEngineFunctions() noexcept {
  recursiveStep64 = mixedRadixRecursivePingPongComplex64;
  recursiveStep128 = mixedRadixRecursivePingPongComplex128;
  leafCodelet64 = noLeaf64;
  leafCodelet128 = noLeaf128;
  codeletSchedulable64 = notSchedulable;
  codeletSchedulable128 = notSchedulable;
}

void initAmd64EngineFunctions() noexcept {
  recursiveStep64 = mixedRadixRecursivePingPongComplex64AVX2;
  recursiveStep128 = mixedRadixRecursivePingPongComplex128AVX2;
  leafCodelet64 = mixedRadixCodelet64;
  leafCodelet128 = mixedRadixCodelet128;
  codeletSchedulable64 = schedulable64;
  codeletSchedulable128 = schedulable128;
}

}  // namespace

constinit RecursiveStepFunc<Complex64> recursiveStep64 = nullptr;
constinit RecursiveStepFunc<Complex128> recursiveStep128 = nullptr;
constinit LeafCodeletFunc<Complex64> leafCodelet64 = nullptr;
constinit LeafCodeletFunc<Complex128> leafCodelet128 = nullptr;
constinit CodeletSchedulableFunc codeletSchedulable64 = nullptr;
constinit CodeletSchedulableFunc codeletSchedulable128 = nullptr;

void initEngineFunctions() noexcept {
  initPortableEngineFunctions();
  initAmd64EngineFunctions();
}

bool mixedRadixStageVectorizable(std::int64_t n, std::int64_t radix) {
  if (radix < 2) {
    return false;
  }
  const std::int64_t span = n / radix;
  if (n - span < mixedRadixStageMinMuls) {
    return false;
  }
  switch (radix) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 11:
      return true;
    case 7:
      // Radix 7 has no portable table road worth it: only the fused AVX2 kernel uses one.
      return span >= mixedRadixStageAsmMinSpan && usesAVX2();
    default:
      return false;
  }
}

template <class C>
MRScratch<C>::MRScratch(std::int64_t n) : array_(nullptr) {
  auto& pool = threadPool<C>();
  std::vector<C>* a;
  if (pool.free.empty()) {
    try {
      pool.free.reserve(pool.made + 1);
      a = new std::vector<C>();
    } catch (const std::bad_alloc&) {
      return;
    }
    ++pool.made;
  } else {
    a = pool.free.back();
    pool.free.pop_back();
  }
  const auto un = static_cast<std::size_t>(n < 0 ? 0 : n);
  if (a->capacity() < un) {
    try {
      a->assign(un, C{});
    } catch (const std::bad_alloc&) {
      pool.free.push_back(a);  // kept as it was: assign is all or nothing
      return;
    } catch (const std::length_error&) {
      pool.free.push_back(a);  // more than an array can hold
      return;
    }
  } else {
    a->resize(un);
  }
  array_ = a;
}

template <class C>
MRScratch<C>::~MRScratch() {
  if (array_ != nullptr) threadPool<C>().free.push_back(array_);
}

template class MRScratch<Complex64>;
template class MRScratch<Complex128>;

#define OSTREL_ENGINE_PAIR(BITS, C)                                                             \
  std::span<const C> stageTwiddle##BITS(std::int64_t n, std::int64_t radix, std::int64_t step, \
                                        std::int64_t tableLen, bool inverse) {                 \
    return stageTwiddle<C>(n, radix, step, tableLen, inverse);                                 \
  }                                                                                            \
  void mixedRadixStageComplex##BITS(std::span<C> dst, std::span<C> input,                      \
                                    std::span<const C> table, std::int64_t n,                  \
                                    std::int64_t span, std::int64_t radix, bool inverse) {     \
    checkStage("mixedRadixStageComplex" #BITS, dst.size(), input.size(), table.size(), n,      \
                  span, radix);                                                                \
    generalStage<C>(dst, input, table, n, span, radix, inverse);                               \
  }                                                                                            \
  bool mixedRadixStageAsm##BITS(std::span<C> dst, std::span<const C> input,                    \
                                std::span<const C> table, std::int64_t n, std::int64_t span,   \
                                std::int64_t radix, bool inverse) {                            \
    return stageAsm<C>(dst, input, table, n, span, radix, inverse);                            \
  }                                                                                            \
  void mixedRadixStageTail##BITS(std::span<C> dst, std::span<const C> input,                   \
                                 std::span<const C> table, std::int64_t span,                  \
                                 std::int64_t radix, bool inverse, std::int64_t from) {        \
    if (radix == 3 || radix == 5 || radix == 7 || radix == 11) {                               \
      if (from < 0) breach("mixedRadixStageTail" #BITS, "first column below 0");               \
      checkStage("mixedRadixStageTail" #BITS, dst.size(), input.size(), table.size(),          \
                    productOrNone(radix, span), span, radix);                                  \
    }                                                                                          \
    stageTail<C>(dst, input, table, span, radix, inverse, from);                               \
  }                                                                                            \
  void mixedRadixWideScalarStageComplex##BITS(std::span<C> dst, std::span<const C> input,      \
                                              std::span<const C> twiddle, std::int64_t span,   \
                                              std::int64_t step, std::int64_t radix,           \
                                              bool inverse) {                                  \
    checkWideStage<C>("mixedRadixWideScalarStageComplex" #BITS, dst, input, twiddle, span,     \
                      step, radix);                                                            \
    wideScalarStage<C>(dst, input, twiddle, span, step, radix, inverse);                       \
  }                                                                                            \
  void mixedRadixRecursivePingPongComplex##BITS(                                               \
      std::span<C> dst, std::span<const C> src, std::span<C> work, std::int64_t n,             \
      std::int64_t stride, std::int64_t step, std::span<const int> radices,                    \
      std::span<const C> twiddle, bool inverse, const registry::CodeletEntry<C>* leaf) {       \
    checkStep<C>("mixedRadixRecursivePingPongComplex" #BITS, dst, src, work, n, stride, step,  \
                 radices, twiddle);                                                            \
    portableStep<C>(dst, src, work, n, stride, step, radices, twiddle, inverse, leaf);         \
  }                                                                                            \
  void mixedRadixRecursivePingPongComplex##BITS##AVX2(                                         \
      std::span<C> dst, std::span<const C> src, std::span<C> work, std::int64_t n,             \
      std::int64_t stride, std::int64_t step, std::span<const int> radices,                    \
      std::span<const C> twiddle, bool inverse, const registry::CodeletEntry<C>* leaf) {       \
    checkStep<C>("mixedRadixRecursivePingPongComplex" #BITS "AVX2", dst, src, work, n, stride, \
                 step, radices, twiddle);                                                      \
    if (leaf != nullptr && (leaf->Forward == nullptr || leaf->Inverse == nullptr)) {           \
      breach("mixedRadixRecursivePingPongComplex" #BITS "AVX2", "leaf lacks a routine");       \
    }                                                                                          \
    leafStep<C>(dst, src, work, n, stride, step, radices, twiddle, inverse, leaf);             \
  }                                                                                            \
  const registry::CodeletEntry<C>* mixedRadixCodelet##BITS(std::int64_t n) {                   \
    return codeletFor<C>(n);                                                                   \
  }                                                                                            \
  std::span<const C> leafTwiddle##BITS(std::int64_t n) { return leafTwiddle<C>(n); }           \
  void MixedRadixTransform##BITS(std::span<C> dst, std::span<const C> src, std::span<C> work,  \
                                 std::int64_t n, std::int64_t stride, std::int64_t step,       \
                                 std::span<const int> radices, std::span<const C> twiddle,     \
                                 bool inverse, const registry::CodeletEntry<C>* leaf) {        \
    checkedTransform<C>(dst, src, work, n, stride, step, radices, twiddle, inverse, leaf);     \
  }

OSTREL_ENGINE_PAIR(64, Complex64)
OSTREL_ENGINE_PAIR(128, Complex128)
#undef OSTREL_ENGINE_PAIR

}  // namespace ostrel::fft::fft
