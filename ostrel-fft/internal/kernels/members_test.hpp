#pragma once
// Test-only: the 48 portable codelets as descriptor rows, with the per-member buffer choices the
// contract suite and the exact tests check.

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

#define OSTREL_MEMBER_PAIR(scheme, n, hi, first, rule, test, inPlaceInverse, readsAll, one)      \
  Member<C>{{.Name = "forward" #scheme,                                                        \
             .Fn = pick<C>(&forward##scheme##Complex64, &forward##scheme##Complex128),         \
             .N = n,                                                                           \
             .Inverse = false,                                                                 \
             .Twiddle = (hi) < 0 ? TwiddleKind::None : TwiddleKind::Plain,                     \
             .HighestTwiddleRead = hi,                                                         \
             .Scratch = rule},                                                                 \
            first,                                                                             \
            test,                                                                              \
            (rule) == ScratchRule::Always ? ScratchAfterInPlace::Any                           \
            : (rule) == ScratchRule::Unused ? ScratchAfterInPlace::Untouched                   \
                                            : ScratchAfterInPlace::Result,                     \
            readsAll,                                                                          \
            one},                                                                              \
      Member<C> {                                                                              \
    {.Name = "inverse" #scheme,                                                                \
     .Fn = pick<C>(&inverse##scheme##Complex64, &inverse##scheme##Complex128),                 \
     .N = n,                                                                                   \
     .Inverse = true,                                                                          \
     .Twiddle = (hi) < 0 ? TwiddleKind::None : TwiddleKind::Plain,                             \
     .HighestTwiddleRead = hi,                                                                 \
     .Scratch = rule},                                                                         \
        first, test, inPlaceInverse, readsAll, one                                             \
  }

// One row per codelet: forward and inverse of each scheme.
template <class C>
std::vector<Member<C>> Members() {
  using enum ScratchRule;
  using enum DstIsSrc;
  using enum ScratchAfterInPlace;
  return {
      OSTREL_MEMBER_PAIR(DIT4Radix4, 4, -1, 0, InPlaceOnly, SameStart, Result, true, true),
      OSTREL_MEMBER_PAIR(DIT8Radix2, 8, 3, 1, InPlaceOnly, SameStart, Unscaled, true, true),
      OSTREL_MEMBER_PAIR(DIT8Radix4, 8, 3, 1, InPlaceOnly, SameStart, Unscaled, true, true),
      OSTREL_MEMBER_PAIR(DIT8Radix8, 8, 3, 1, InPlaceOnly, SameStart, Unscaled, true, true),
      OSTREL_MEMBER_PAIR(DIT16Radix16, 16, -1, 0, Unused, Never, Untouched, true, true),
      OSTREL_MEMBER_PAIR(DIT16Radix2, 16, 7, 1, Always, Never, Any, true, false),
      OSTREL_MEMBER_PAIR(DIT16Radix4, 16, 9, 0, InPlaceOnly, SameStart, Unscaled, true, true),
      OSTREL_MEMBER_PAIR(DIT32Radix2, 32, 15, 1, InPlaceOnly, SameStart, Unscaled, true, true),
      OSTREL_MEMBER_PAIR(DIT32Radix32, 32, 31, 0, InPlaceOnly, SameStart, Unscaled, false, false),
      OSTREL_MEMBER_PAIR(DIT32Radix4Then2, 32, 18, 0, InPlaceOnly, SameStart, Unscaled, false,
                         false),
      OSTREL_MEMBER_PAIR(DIT64Radix2, 64, 31, 1, InPlaceOnly, SameSlice, Result, true, true),
      OSTREL_MEMBER_PAIR(DIT64Radix4, 64, 45, 0, InPlaceOnly, SameStart, Unscaled, true, true),
  };
}

#undef OSTREL_MEMBER_PAIR

// Looks a member up by its name ("inverseDIT8Radix2").
template <class C>
Member<C> MemberNamed(const char* name) {
  for (const auto& m : Members<C>()) {
    if (std::string_view(m.r.Name) == name) return m;
  }
  return {};
}

}  // namespace ostrel::fft::kernels::testing
