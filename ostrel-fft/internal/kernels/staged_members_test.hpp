#pragma once
// Test-only: the staged codelets (128 to 65536 points) and the two-factor codelets as descriptor
// rows with each member's storage plan, for the contract suite and the exact tests.

#include <string_view>
#include <type_traits>
#include <vector>

#include "ostrel-fft/internal/kernels/dit_128_radix2.hpp"
#include "ostrel-fft/internal/kernels/dit_384_decomp_128x3_amd64_asm.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/kernels/members_test.hpp"
#include "ostrel-fft/internal/kernels/staged_codelets.hpp"
#include "ostrel-fft/internal/kernels/two_factor.hpp"

namespace ostrel::fft::kernels::testing {

// The exact output of a unit impulse at index 1 (forward; the inverse gives the conjugates times
// 1/N): Halves dst[q] = tw[q], dst[q + N/2] = -tw[q]; Quarters dst[j + rN/4] = (-i)^r·tw[j];
// Approximate only within the bound.
enum class ImpulseAtOne { Halves, Quarters, Approximate };

template <class C>
struct StagedMember {
  Routine<C> r;
  DstIsSrc test = DstIsSrc::SameStart;
  ScratchAfterInPlace afterInPlace = ScratchAfterInPlace::Result;
  bool readsAllBeforeDst = true;  // dst may start one element after src
  bool oneArray = true;           // dst = src = scratch allowed
  ImpulseAtOne impulse1 = ImpulseAtOne::Approximate;
  // The impulse at 0 and the inverse of N ones come out exact (the 384-point inverse scales by
  // 1/128 and then by a rounded third).
  bool exactUnitCases = true;
};

// The storage plans of the schemes.
struct Plan {
  ScratchRule rule;
  DstIsSrc test;
  ScratchAfterInPlace forwardInPlace;
  ScratchAfterInPlace inverseInPlace;
  bool readsAll;
  bool oneArray;
};
// One work buffer chosen by SameSlice; the inverse scales dst after the copy.
inline constexpr Plan kSameSliceInPlace{ScratchRule::InPlaceOnly,
                                        DstIsSrc::SameSlice,
                                        ScratchAfterInPlace::Result,
                                        ScratchAfterInPlace::Unscaled,
                                        false,
                                        false};
// Stage arrays, the last stage into scratch when dst and src start alike, scaled after.
inline constexpr Plan kArraysScaleAfter{ScratchRule::InPlaceOnly,
                                        DstIsSrc::SameStart,
                                        ScratchAfterInPlace::Result,
                                        ScratchAfterInPlace::Unscaled,
                                        true,
                                        true};
// The same with the scale folded into the last stage.
inline constexpr Plan kArraysScaleFolded{ScratchRule::InPlaceOnly,
                                         DstIsSrc::SameStart,
                                         ScratchAfterInPlace::Result,
                                         ScratchAfterInPlace::Result,
                                         true,
                                         true};
// Work buffer and second buffer alternately (16384 points, double precision).
inline constexpr Plan kWorkAndSecond{ScratchRule::Always,
                                     DstIsSrc::SameStart,
                                     ScratchAfterInPlace::Result,
                                     ScratchAfterInPlace::Result,
                                     false,
                                     false};
// scratch and dst alternately, no test.
inline constexpr Plan kAlternating{ScratchRule::Always,
                                   DstIsSrc::Never,
                                   ScratchAfterInPlace::Any,
                                   ScratchAfterInPlace::Any,
                                   true,
                                   false};

template <class C>
void addStaged(std::vector<StagedMember<C>>& rows, const char* forwardName, const char* inverseName,
               fftypes::CodeletFunc<C> forward, fftypes::CodeletFunc<C> inverse, std::int64_t n,
               std::int64_t highestTwiddle, const Plan& plan, ImpulseAtOne impulse1) {
  for (const bool inv : {false, true}) {
    StagedMember<C> m;
    m.r.Name = inv ? inverseName : forwardName;
    m.r.Fn = inv ? inverse : forward;
    m.r.N = n;
    m.r.Inverse = inv;
    m.r.HighestTwiddleRead = highestTwiddle;
    m.r.Scratch = plan.rule;
    m.test = plan.test;
    m.afterInPlace = inv ? plan.inverseInPlace : plan.forwardInPlace;
    m.readsAllBeforeDst = plan.readsAll;
    m.oneArray = plan.oneArray;
    m.impulse1 = impulse1;
    rows.push_back(m);
  }
}

#define OSTREL_SCHEME(s)                                                                \
  "forward" #s, "inverse" #s, pick<C>(&forward##s##Complex64, &forward##s##Complex128), \
      pick<C>(&inverse##s##Complex64, &inverse##s##Complex128)

// The two-factor codelets: the intermediate matrix in scratch, no test; the 1024-point inverse
// leaves its scaled result there before the copy.
inline constexpr Plan kScratchMatrix{ScratchRule::Always,
                                     DstIsSrc::Never,
                                     ScratchAfterInPlace::Any,
                                     ScratchAfterInPlace::Any,
                                     true,
                                     false};
inline constexpr Plan kScratchMatrixResult{ScratchRule::Always,
                                           DstIsSrc::Never,
                                           ScratchAfterInPlace::Any,
                                           ScratchAfterInPlace::Result,
                                           true,
                                           false};

// The 384-point codelets: work in scratch, both arrays of the call read whole first.
inline constexpr Plan kPooled{ScratchRule::Always,
                              DstIsSrc::Never,
                              ScratchAfterInPlace::Any,
                              ScratchAfterInPlace::Any,
                              true,
                              true};

// One row per codelet: N, highest twiddle entry read, storage plan, impulse-at-1 exactness.
template <class C>
std::vector<StagedMember<C>> StagedMembers() {
  using enum ImpulseAtOne;
  std::vector<StagedMember<C>> m;
  addStaged<C>(m, OSTREL_SCHEME(DIT128Radix2), 128, 63, kSameSliceInPlace, Halves);
  addStaged<C>(m, OSTREL_SCHEME(DIT256), 256, 127, kSameSliceInPlace, Halves);
  addStaged<C>(m, OSTREL_SCHEME(DIT512), 512, 255, kSameSliceInPlace, Halves);
  addStaged<C>(m, OSTREL_SCHEME(DIT256Radix4), 256, 189, kArraysScaleAfter, Quarters);
  addStaged<C>(m, OSTREL_SCHEME(DIT1024Radix4), 1024, 765, kArraysScaleAfter, Quarters);
  addStaged<C>(m, OSTREL_SCHEME(DIT4096Radix4), 4096, 3069, kArraysScaleAfter, Quarters);
  addStaged<C>(m, OSTREL_SCHEME(DIT16384Radix4), 16384, 12285,
               std::is_same_v<C, Complex64> ? kArraysScaleFolded : kWorkAndSecond, Approximate);
  addStaged<C>(m, OSTREL_SCHEME(DIT65536Radix4), 65536, 49149, kAlternating, Approximate);
  addStaged<C>(m, OSTREL_SCHEME(DIT128Radix4Then2), 128, 90, kAlternating, Halves);
  addStaged<C>(m, OSTREL_SCHEME(DIT512Radix4Then2), 512, 378, kArraysScaleAfter, Halves);
  addStaged<C>(m, OSTREL_SCHEME(DIT2048Radix4Then2), 2048, 1530, kArraysScaleAfter, Halves);
  addStaged<C>(m, OSTREL_SCHEME(DIT8192Radix4Then2), 8192, 6138, kArraysScaleAfter, Halves);
  addStaged<C>(m, OSTREL_SCHEME(DIT32768Radix4Then2), 32768, 24570, kAlternating, Halves);
  addStaged<C>(m, OSTREL_SCHEME(DIT512Radix8), 512, 441, kArraysScaleAfter, Approximate);
  addStaged<C>(m, OSTREL_SCHEME(DIT512Mixed16x32), 512, 465, kScratchMatrix,
               ImpulseAtOne::Approximate);
  addStaged<C>(m, OSTREL_SCHEME(DIT1024Mixed32x32), 1024, 961, kScratchMatrixResult,
               ImpulseAtOne::Approximate);
  addStaged<C>(m, OSTREL_SCHEME(DIT384Mixed), 384, 254, kPooled, ImpulseAtOne::Approximate);
  m[m.size() - 1].exactUnitCases = false;
  return m;
}

#undef OSTREL_SCHEME

}  // namespace ostrel::fft::kernels::testing
