#pragma once
// Test-only: the 48 portable codelets as descriptor rows, with the per-member buffer choices the
// contract suite and the exact tests check.

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ostrel-fft/internal/kernels/dit_16_radix16.hpp"
#include "ostrel-fft/internal/kernels/dit_16_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_16_radix4.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix32.hpp"
#include "ostrel-fft/internal/kernels/dit_32_radix4_then2.hpp"
#include "ostrel-fft/internal/kernels/dit_4_radix4.hpp"
#include "ostrel-fft/internal/kernels/dit_64_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_64_radix4.hpp"
#include "ostrel-fft/internal/kernels/dit_8_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_8_radix4.hpp"
#include "ostrel-fft/internal/kernels/dit_8_radix8.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/testkit/routines.hpp"

namespace ostrel::fft::kernels::testing {

using testkit::Routine;
using testkit::ScratchRule;
using testkit::TwiddleKind;

// How a member decides that dst is src.
enum class DstIsSrc {
  SameStart,  // same first element, lengths not compared
  SameSlice,  // same first element and same length
  Never,      // register rule or fixed passes: the buffers do not depend on it
};

// What scratch[0 .. N) holds after a call with dst = src and a separate scratch.
enum class ScratchAfterInPlace {
  Untouched,
  Result,    // dst's final values
  Unscaled,  // N times dst's values (the inverse scaled dst after the copy)
  Any,       // an intermediate stage
};

// Typed tests over both element types, with the package's tables built.
template <class C>
class Initialised : public ::testing::Test {
 protected:
  void SetUp() override { InitCodeletRegistration(); }
};
using ElementTypes = ::testing::Types<Complex64, Complex128>;

template <class C>
bool BitsEqual(std::span<const C> a, std::span<const C> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(C)) == 0;
}

template <class C>
struct Member {
  Routine<C> r;
  std::int64_t firstTwiddleRead = 0;  // 1: tw[0] is never read
  DstIsSrc test = DstIsSrc::SameStart;
  ScratchAfterInPlace afterInPlace = ScratchAfterInPlace::Result;
  // Every input is read before the first store to dst (dst may overlap src in part).
  bool readsAllBeforeDst = true;
  // Every input is read before any store (dst, src and scratch may be one array).
  bool oneArray = true;
};

template <class C, class F64, class F128>
constexpr fftypes::CodeletFunc<C> pick(F64 f64, F128 f128) {
  if constexpr (std::is_same_v<C, Complex64>) {
    return f64;
  } else {
    return f128;
  }
}

// Adds the forward and the inverse row of a scheme.
template <class C>
void addPair(std::vector<Member<C>>& rows, const char* forwardName, const char* inverseName,
             fftypes::CodeletFunc<C> forward, fftypes::CodeletFunc<C> inverse, std::int64_t n,
             std::int64_t highestTwiddle, std::int64_t firstTwiddle, ScratchRule rule,
             DstIsSrc test, ScratchAfterInPlace inverseInPlace, bool readsAll, bool oneArray) {
  for (const bool inv : {false, true}) {
    Member<C> m;
    m.r.Name = inv ? inverseName : forwardName;
    m.r.Fn = inv ? inverse : forward;
    m.r.N = n;
    m.r.Inverse = inv;
    m.r.Twiddle = highestTwiddle < 0 ? TwiddleKind::None : TwiddleKind::Plain;
    m.r.HighestTwiddleRead = highestTwiddle;
    m.r.Scratch = rule;
    m.firstTwiddleRead = firstTwiddle;
    m.test = test;
    m.afterInPlace = inv                           ? inverseInPlace
                     : rule == ScratchRule::Always ? ScratchAfterInPlace::Any
                     : rule == ScratchRule::Unused ? ScratchAfterInPlace::Untouched
                                                   : ScratchAfterInPlace::Result;
    m.readsAllBeforeDst = readsAll;
    m.oneArray = oneArray;
    rows.push_back(m);
  }
}

// The names and functions of a scheme's four routines, for the element type C in scope.
#define OSTREL_SCHEME(s)                                                                \
  "forward" #s, "inverse" #s, pick<C>(&forward##s##Complex64, &forward##s##Complex128), \
      pick<C>(&inverse##s##Complex64, &inverse##s##Complex128)

// One row per codelet. Columns after the functions: N, highest twiddle entry read (-1: none),
// first entry read, scratch rule, dst-is-src test, scratch after an in-place inverse, every
// input read before the first store to dst, dst = src = scratch allowed.
template <class C>
std::vector<Member<C>> Members() {
  using enum ScratchRule;
  using enum DstIsSrc;
  using enum ScratchAfterInPlace;
  std::vector<Member<C>> m;
  addPair<C>(m, OSTREL_SCHEME(DIT4Radix4), 4, -1, 0, InPlaceOnly, SameStart, Result, true, true);
  addPair<C>(m, OSTREL_SCHEME(DIT8Radix2), 8, 3, 1, InPlaceOnly, SameStart, Unscaled, true, true);
  addPair<C>(m, OSTREL_SCHEME(DIT8Radix4), 8, 3, 1, InPlaceOnly, SameStart, Unscaled, true, true);
  addPair<C>(m, OSTREL_SCHEME(DIT8Radix8), 8, 3, 1, InPlaceOnly, SameStart, Unscaled, true, true);
  addPair<C>(m, OSTREL_SCHEME(DIT16Radix16), 16, -1, 0, Unused, Never, Untouched, true, true);
  addPair<C>(m, OSTREL_SCHEME(DIT16Radix2), 16, 7, 1, Always, Never, Any, true, false);
  addPair<C>(m, OSTREL_SCHEME(DIT16Radix4), 16, 9, 0, InPlaceOnly, SameStart, Unscaled, true, true);
  addPair<C>(m, OSTREL_SCHEME(DIT32Radix2), 32, 15, 1, InPlaceOnly, SameStart, Unscaled, true,
             true);
  addPair<C>(m, OSTREL_SCHEME(DIT32Radix32), 32, 31, 0, InPlaceOnly, SameStart, Unscaled, false,
             false);
  addPair<C>(m, OSTREL_SCHEME(DIT32Radix4Then2), 32, 18, 0, InPlaceOnly, SameStart, Unscaled, false,
             false);
  addPair<C>(m, OSTREL_SCHEME(DIT64Radix2), 64, 31, 1, InPlaceOnly, SameSlice, Result, true, true);
  addPair<C>(m, OSTREL_SCHEME(DIT64Radix4), 64, 45, 0, InPlaceOnly, SameStart, Unscaled, true,
             true);
  return m;
}

#undef OSTREL_SCHEME

// Looks a member up by its name ("inverseDIT8Radix2").
template <class C>
Member<C> MemberNamed(const char* name) {
  for (const auto& m : Members<C>()) {
    if (std::string_view(m.r.Name) == name) return m;
  }
  return {};
}

}  // namespace ostrel::fft::kernels::testing
