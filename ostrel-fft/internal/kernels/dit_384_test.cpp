// The 384-point codelets beyond the contract suite: scratch as the source's own storage, two
// threads at once, refusals that take no buffer, and the portable road on a processor without AVX2
// and FMA.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "ostrel-fft/internal/cpu/cpu.hpp"
#include "ostrel-fft/internal/kernels/dit_384_decomp_128x3_amd64_asm.hpp"
#include "ostrel-fft/internal/kernels/init.hpp"
#include "ostrel-fft/internal/kernels/members_test.hpp"
#include "ostrel-fft/internal/math/twiddles.hpp"
#include "ostrel-fft/internal/testkit/alloc/counter.hpp"
#include "ostrel-fft/internal/testkit/reference.hpp"

namespace ostrel::fft::kernels::testing {
namespace {

using testkit::MatchesReference;
using testkit::RandomInput;

template <class C>
class Dit384 : public ::testing::Test {
 protected:
  void SetUp() override { InitCodeletRegistration(); }
};
using ElementTypes = ::testing::Types<Complex64, Complex128>;
TYPED_TEST_SUITE(Dit384, ElementTypes);

template <class C>
struct Forms {
  fftypes::CodeletFunc<C> forward =
      pick<C>(&forwardDIT384MixedComplex64, &forwardDIT384MixedComplex128);
  fftypes::CodeletFunc<C> inverse =
      pick<C>(&inverseDIT384MixedComplex64, &inverseDIT384MixedComplex128);
  fftypes::CodeletFunc<C> of(bool inv) const { return inv ? inverse : forward; }
};

template <class C, class P64, class P128>
auto& pick384(P64& p64, P128& p128) {
  if constexpr (std::is_same_v<C, Complex64>) {
    return p64;
  } else {
    return p128;
  }
}

template <class C>
bool bitsEqual(std::span<const C> a, std::span<const C> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(C)) == 0;
}

// scratch starting at src: the transform is right in both directions (src is overwritten); dst =
// src = scratch as well.
TYPED_TEST(Dit384, ScratchIsTheSource) {
  using C = TypeParam;
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(384);
  const std::vector<C> input = RandomInput<C>(384, 1);
  for (const bool inv : {false, true}) {
    SCOPED_TRACE(inv ? "inverse" : "forward");
    std::vector<C> src = input;
    std::vector<C> dst(384);
    ASSERT_TRUE(Forms<C>{}.of(inv)(dst, src, tw, src));
    EXPECT_TRUE(MatchesReference<C>(dst, input, inv));
    std::vector<C> one = input;
    ASSERT_TRUE(Forms<C>{}.of(inv)(one, one, tw, one));
    EXPECT_TRUE(bitsEqual<C>(one, dst));
  }
}

// Two threads at once get their own pool buffers and the bits of calls one after the other.
TYPED_TEST(Dit384, TwoThreadsAtOnce) {
  using C = TypeParam;
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(384);
  const std::vector<C> a = RandomInput<C>(384, 2);
  const std::vector<C> b = RandomInput<C>(384, 3);
  for (const bool inv : {false, true}) {
    const auto fn = Forms<C>{}.of(inv);
    std::vector<C> wantA(384), wantB(384), s(384);
    ASSERT_TRUE(fn(wantA, a, tw, s));
    ASSERT_TRUE(fn(wantB, b, tw, s));
    std::vector<C> gotA(384), gotB(384);
    bool okA = true, okB = true;
    auto run = [&](const std::vector<C>& x, std::vector<C>& out, bool& ok) {
      std::vector<C> scratch(384);
      for (int i = 0; i < 200 && ok; ++i) ok = fn(out, x, tw, scratch) && ok;
    };
    std::thread ta(run, std::cref(a), std::ref(gotA), std::ref(okA));
    std::thread tb(run, std::cref(b), std::ref(gotB), std::ref(okB));
    ta.join();
    tb.join();
    EXPECT_TRUE(okA && okB);
    EXPECT_TRUE(bitsEqual<C>(gotA, wantA));
    EXPECT_TRUE(bitsEqual<C>(gotB, wantB));
  }
}

// Every idle buffer of the pool, held until the result goes.
template <class Pool>
auto drain(Pool& pool) {
  using Lease = typename Pool::Lease;
  std::vector<std::unique_ptr<Lease>> held;
  while (pool.idle() > 0) held.push_back(std::unique_ptr<Lease>(new Lease(pool.take())));
  return held;
}

// A view one short takes no buffer: with every idle buffer held here, a refusing call would have to
// make (and give back) a new one.
TYPED_TEST(Dit384, ShortViewTakesNoBuffer) {
  using C = TypeParam;
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(384);
  const std::vector<C> x = RandomInput<C>(384, 4);
  std::vector<C> dst(384), s(384);
  for (const bool inv : {false, true}) ASSERT_TRUE(Forms<C>{}.of(inv)(dst, x, tw, s));
  auto& pool384 = pick384<C>(dit384OutPoolC64, dit384OutPoolC128);
  auto& pool128 = pick384<C>(dit384SubScratchPoolC64, dit384SubScratchPoolC128);
  const auto held384 = drain(pool384);
  const auto held128 = drain(pool128);
  ASSERT_FALSE(held384.empty());
  for (const bool inv : {false, true}) {
    EXPECT_FALSE(Forms<C>{}.of(inv)(std::span<C>(dst).first(383), x, tw, s));
    EXPECT_FALSE(Forms<C>{}.of(inv)(dst, x, std::span<const C>(tw).first(383), s));
  }
  EXPECT_EQ(pool384.idle(), 0u);
  EXPECT_EQ(pool128.idle(), 0u);
}

// With every idle buffer held and allocations failing, both directions refuse having written
// nothing: the forward's scratch is the source's own storage here, and the source stays intact.
TYPED_TEST(Dit384, NoBufferToBeHadRefusesWithTheSourceIntact) {
  using C = TypeParam;
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(384);
  const std::vector<C> x = RandomInput<C>(384, 6);
  std::vector<C> dst(384), s(384);
  for (const bool inv : {false, true}) ASSERT_TRUE(Forms<C>{}.of(inv)(dst, x, tw, s));
  const auto held384 = drain(pick384<C>(dit384OutPoolC64, dit384OutPoolC128));
  const auto held128 = drain(pick384<C>(dit384SubScratchPoolC64, dit384SubScratchPoolC128));
  for (const bool inv : {false, true}) {
    SCOPED_TRACE(inv ? "inverse" : "forward");
    std::vector<C> own = x;
    const std::vector<C> zeros(384);
    std::fill(dst.begin(), dst.end(), C{});
    bool ran;
    long refused;
    {
      testkit::ScopedFailingAllocations failing;
      ran = Forms<C>{}.of(inv)(dst, own, tw, own);
      refused = failing.Refused();
    }
    EXPECT_FALSE(ran);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(std::memcmp(own.data(), x.data(), sizeof(C) * 384), 0);
    EXPECT_EQ(std::memcmp(dst.data(), zeros.data(), sizeof(C) * 384), 0);
  }
}

// Without AVX2 and FMA (the forced-features hook) the portable road runs and agrees with the vector
// road within rounding; both meet the bound.
TYPED_TEST(Dit384, PortableRoadWithoutAVX2) {
  using C = TypeParam;
  const std::vector<C> tw = math::ComputeTwiddleFactors<C>(384);
  const std::vector<C> x = RandomInput<C>(384, 5);
  for (const bool inv : {false, true}) {
    SCOPED_TRACE(inv ? "inverse" : "forward");
    const auto fn = Forms<C>{}.of(inv);
    std::vector<C> simd(384), portable(384), s(384);
    const bool hasVector = cpu::UsesAVX2(cpu::DetectFeatures());
    if (hasVector) {
      ASSERT_TRUE(fn(simd, x, tw, s));
    }
    cpu::Features plain = cpu::DetectFeatures();
    plain.HasAVX2 = false;
    plain.HasFMA = false;
    plain.HasAVX512 = false;
    {
      cpu::testing::ScopedForcedFeatures forced(plain);
      ASSERT_TRUE(fn(portable, x, tw, s));
    }
    EXPECT_TRUE(MatchesReference<C>(portable, x, inv));
    if (!hasVector) continue;
    double err = 0, norm = 0;
    for (std::size_t i = 0; i < 384; ++i) {
      err += (double(simd[i].re) - portable[i].re) * (double(simd[i].re) - portable[i].re) +
             (double(simd[i].im) - portable[i].im) * (double(simd[i].im) - portable[i].im);
      norm += double(simd[i].re) * simd[i].re + double(simd[i].im) * simd[i].im;
    }
    EXPECT_LE(std::sqrt(err / norm), testkit::ErrorBound<C>(384));
  }
}

}  // namespace
}  // namespace ostrel::fft::kernels::testing
