// The registry after load and the agreement of the forms it holds.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ostrel-vecmath/arch/amd64/avx2/kernels.hpp"
#include "ostrel-vecmath/arch/amd64/sse2/kernels.hpp"
#include "ostrel-vecmath/arch/generic/kernels.hpp"
#include "ostrel-vecmath/internal/registry/op_registry.hpp"
#include "support/processor_features.hpp"

namespace ostrel::vecmath::registry {
namespace {

using Vec = std::vector<double>;
using F = std::vector<float>;
using Bits = std::vector<std::uint64_t>;

// The order of these calls is the order of the registry's entries, and portable() relies on
// generic coming last. Each Init() registers once per process, so every test can call load()
// first, whichever test runs before it.
void load() {
  avx2::Init();
  sse2::Init();
  generic::Init();
}

// The flags follow the field order of OpEntry, which puts AddScaledBlockInPlace at index 8; the
// load test addresses it by that number.
std::array<bool, 18> present(const OpEntry& e) {
  return {e.AddBlock != nullptr,        e.AddBlockInPlace != nullptr,
          e.MulBlock != nullptr,        e.MulBlockInPlace != nullptr,
          e.ScaleBlock != nullptr,      e.ScaleBlockInPlace != nullptr,
          e.AddMulBlock != nullptr,     e.MulAddBlock != nullptr,
          e.AddScaledBlockInPlace != nullptr, e.MaxAbs != nullptr,
          e.Sum != nullptr,             e.DotProduct != nullptr,
          e.Magnitude != nullptr,       e.Power != nullptr,
          e.GenerateTPDF != nullptr,    e.AddDitherTPDF != nullptr,
          e.RotateDecayComplexF32 != nullptr, e.RotateDecayAccumulateF32 != nullptr};
}

// Uses a registry of its own, so the extra entries never reach Global(). Changing e between the
// two calls shows that Register() stores a copy: the first entry still has priority 5 after e
// moved on to 6.
TEST(Registry, RegisterAppendsCopiesInOrderAndNeverSorts) {
  OpRegistry r;
  OpEntry e{.Name = "x", .SIMDLevel = 1, .Priority = 5};
  r.Register(e);
  e.Priority = 6;
  r.Register(e);  // the same level again: a second entry
  const auto got = r.Entries();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Priority, 5);
  EXPECT_EQ(got[1].Priority, 6);
  EXPECT_FALSE(r.Sorted());
}

// The second load() must add nothing, hence three entries and not six. The AVX2 entry is expected
// even on a processor that cannot run it, because the refusal comes when a kernel is called and
// not at registration.
TEST(Registry, LoadRegistersEachLevelOnceWhateverTheProcessor) {
  load();
  load();
  const auto got = Global()->Entries();
  ASSERT_EQ(got.size(), 3u);
  struct Want {
    const char* name;
    SIMDLevel level;
    int priority;
  };
  const Want want[] = {{"avx2", 3, 20}, {"sse2", 1, 10}, {"generic", 0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got[i].Name, want[i].name);
    EXPECT_EQ(got[i].SIMDLevel, want[i].level) << want[i].name;
    EXPECT_EQ(got[i].Priority, want[i].priority) << want[i].name;
    // Start from a full set and clear the one kernel the SSE2 entry leaves null, so that a kernel
    // missing by accident shows as a difference.
    std::array<bool, 18> kernels;
    kernels.fill(true);
    if (i == 1) kernels[8] = false;  // SSE2 has no AddScaledBlockInPlace
    EXPECT_EQ(present(got[i]), kernels) << want[i].name;
  }
  EXPECT_FALSE(Global()->Sorted());
}

// The registered forms with their vector width for 64-bit lanes (1 for the portable form).
struct Form {
  OpEntry entry;
  // Selects the summation order in laneSum() and the expected column in ReductionValues. It counts
  // doubles; a vector of the same size holds twice as many floats.
  std::size_t width;
};

// Returns the forms this processor can run, in registry order. Only the AVX2 form can be left out,
// as its kernels would throw here, so the portable form is always present and last.
std::vector<Form> forms() {
  load();
  std::vector<Form> out;
  for (const OpEntry& e : Global()->Entries()) {
    if (e.Name == "avx2" && !support::DetectProcessorFeatures().RunsAVX2Units()) continue;
    out.push_back({e, e.Name == "avx2" ? 4u : e.Name == "sse2" ? 2u : 1u});
  }
  return out;
}

// Refers into fs, so the vector must outlive the result; passing the temporary from forms()
// directly would leave it dangling.
const OpEntry& portable(const std::vector<Form>& fs) { return fs.back().entry; }

// Values over a wide range of magnitudes and both signs, so that summation order shows.
Vec randomBlock(std::size_t n, std::mt19937_64& rng) {
  // A mantissa from 1 to 2 and an exponent from -30 to 30 give magnitudes from 2^-30 up to about
  // 2^31, enough for additions to round differently in a different order.
  std::uniform_real_distribution<double> mant(1, 2);
  std::uniform_int_distribution<int> exp(-30, 30);
  Vec v(n);
  for (double& x : v) {
    // m and e are drawn in statements of their own, because the evaluation order of function
    // arguments is unspecified and would otherwise decide which draw goes where.
    const double m = mant(rng);
    const int e = exp(rng);
    x = std::ldexp(rng() & 1 ? -m : m, e);
  }
  return v;
}

F randomFloats(std::size_t n, std::mt19937_64& rng, float lo, float hi) {
  std::uniform_real_distribution<float> d(lo, hi);
  F v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// One set of arguments that serves every kernel; a case uses the members it needs. Kernels write
// into these blocks, so each run works on its own copy.
struct Inputs {
  Vec a, b, c, d;
  double scale;
  DitherField field;
  int pos;
  F re, im, cosW, sinW, decay, gain, dst;
};

Inputs makeInputs(std::size_t n) {
  // The seed depends on n alone, so a failure at some length can be repeated: n = 8 always seeds
  // with 63353.
  std::mt19937_64 rng(n * 7919 + 1);
  // Braced initialisers are evaluated left to right, so a, b, c and d take their random values in
  // a fixed order. pos varies with the length: n = 9 starts at 63, where the first step already
  // wraps round the field. The empty members are filled below.
  Inputs in{randomBlock(n, rng), randomBlock(n, rng), randomBlock(n, rng), randomBlock(n, rng),
            1.2345e-10, {}, static_cast<int>(n * 7 % 64), {}, {}, {}, {}, {}, {}, {}};
  for (auto& w : in.field) w = static_cast<std::uint32_t>(rng());
  in.re = randomFloats(n, rng, -1, 1);
  in.im = randomFloats(n, rng, -1, 1);
  in.cosW = randomFloats(n, rng, -1, 1);
  in.sinW = randomFloats(n, rng, -1, 1);
  in.decay = randomFloats(n, rng, 0.9f, 1);
  in.gain = randomFloats(n, rng, -2, 2);
  in.dst = randomFloats(n, rng, -1, 1);
  return in;
}

// Results are compared as bit patterns and not as numbers, so +0 and -0 count as different, while
// NaNs with the same bits count as equal.
Bits& operator<<(Bits& out, const Vec& v) {
  for (double x : v) out.push_back(std::bit_cast<std::uint64_t>(x));
  return out;
}
// Each float takes one 64-bit slot with its upper half zero, so one Bits list can hold both
// element types.
Bits& operator<<(Bits& out, const F& v) {
  for (float x : v) out.push_back(std::bit_cast<std::uint32_t>(x));
  return out;
}

// Runs one kernel on fresh inputs and returns every bit it produced; nullopt when the form
// lacks the kernel.
struct Case {
  const char* name;
  std::function<std::optional<Bits>(const OpEntry&, Inputs)> run;
};

// Element-wise kernels write d (or a, when it is the output too).
template <class Fn>
Case elementWise(const char* name, Fn fn) {
  // fn returns false when the form lacks the kernel, and the empty result tells the caller to skip
  // the comparison.
  return {name, [fn](const OpEntry& e, Inputs in) -> std::optional<Bits> {
            if (!fn(e, in)) return std::nullopt;
            Bits out;
            // Both blocks are returned: a holds the result of the aliased case, and in the other
            // cases a form that disturbed its input would differ from the portable one.
            return out << in.d << in.a;
          }};
}

template <class Fn>
Case oscillator(const char* name, Fn fn) {
  return {name, [fn](const OpEntry& e, Inputs in) -> std::optional<Bits> {
            fn(e, in);
            Bits out;
            // dst is included for both oscillator kernels; RotateDecayComplexF32 does not receive
            // it, so there it is simply the input.
            return out << in.re << in.im << in.dst;
          }};
}

template <class Fn>
Case dither(const char* name, Fn fn) {
  return {name, [fn](const OpEntry& e, Inputs in) -> std::optional<Bits> {
            // Call first, collect afterwards: the kernel changes d and the field through in.
            const int pos = fn(e, in);
            Bits out;
            out << in.d;
            // The whole field and the new pos belong to the result, because the next block's
            // dither continues from them. A form with the right values but a wrong state would
            // otherwise pass.
            for (std::uint32_t w : in.field) out.push_back(w);
            out.push_back(static_cast<std::uint64_t>(pos));
            return out;
          }};
}

using E = const OpEntry&;
using I = Inputs&;

// Kernels that must agree in every bit across forms. Sum and DotProduct are absent because their
// order of addition depends on the width. MaxAbs can be here since these inputs hold no NaN and a
// maximum does not depend on order; its scalar is stored in d to fit elementWise(). The kernels
// return void, so the comma expression supplies the true that elementWise() expects.
const std::vector<Case>& identicalCases() {
  static const std::vector<Case> cases = {
      elementWise("AddBlock", [](E e, I in) { return e.AddBlock(in.d, in.a, in.b), true; }),
      elementWise("AddBlock into a", [](E e, I in) { return e.AddBlock(in.a, in.a, in.b), true; }),
      elementWise("AddBlockInPlace", [](E e, I in) { return e.AddBlockInPlace(in.d, in.a), true; }),
      elementWise("MulBlock", [](E e, I in) { return e.MulBlock(in.d, in.a, in.b), true; }),
      elementWise("MulBlockInPlace", [](E e, I in) { return e.MulBlockInPlace(in.d, in.a), true; }),
      elementWise("ScaleBlock", [](E e, I in) { return e.ScaleBlock(in.d, in.a, in.scale), true; }),
      elementWise("ScaleBlockInPlace",
                  [](E e, I in) { return e.ScaleBlockInPlace(in.d, 3.3), true; }),
      elementWise("AddMulBlock",
                  [](E e, I in) { return e.AddMulBlock(in.d, in.a, in.b, 0.7), true; }),
      elementWise("MulAddBlock",
                  [](E e, I in) { return e.MulAddBlock(in.d, in.a, in.b, in.c), true; }),
      elementWise("AddScaledBlockInPlace",
                  [](E e, I in) {
                    // The SSE2 entry has no such kernel, and calling through the null pointer
                    // would be undefined.
                    if (!e.AddScaledBlockInPlace) return false;
                    return e.AddScaledBlockInPlace(in.d, in.a, 0.7), true;
                  }),
      elementWise("Magnitude", [](E e, I in) { return e.Magnitude(in.d, in.a, in.b), true; }),
      elementWise("Power", [](E e, I in) { return e.Power(in.d, in.a, in.b), true; }),
      elementWise("MaxAbs", [](E e, I in) { return in.d.assign(1, e.MaxAbs(in.a)), true; }),
      dither("GenerateTPDF",
             [](E e, I in) { return e.GenerateTPDF(in.d, in.scale, in.field, in.pos); }),
      dither("AddDitherTPDF",
             [](E e, I in) { return e.AddDitherTPDF(in.d, in.scale, in.field, in.pos); }),
      oscillator("RotateDecayComplexF32", [](E e, I in) {
        e.RotateDecayComplexF32(in.re, in.im, in.cosW, in.sinW, in.decay);
      }),
      oscillator("RotateDecayAccumulateF32", [](E e, I in) {
        e.RotateDecayAccumulateF32(in.dst, in.re, in.im, in.cosW, in.sinW, in.decay, in.gain);
      }),
  };
  return cases;
}

// 0 to 9 cover the empty block, blocks shorter than one step, and one or two steps of four doubles
// with each remainder from 0 to 3. 9 also goes one past a step of eight floats, and 1027 = 4 * 256
// + 3 gives a long run with a tail.
constexpr std::size_t kLengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1027};

TEST(Forms, ElementWiseDitherAndOscillatorKernelsMatchPortableBitForBit) {
  const auto fs = forms();
  for (std::size_t n : kLengths) {
    const Inputs in = makeInputs(n);
    for (const Case& tc : identicalCases()) {
      // The portable entry provides every kernel, so want always holds a value and may be
      // dereferenced below without a test.
      const std::optional<Bits> want = tc.run(portable(fs), in);
      for (const Form& f : fs) {
        const std::optional<Bits> got = tc.run(f.entry, in);
        if (got) {
          EXPECT_EQ(*got, *want) << f.entry.Name << " " << tc.name << " n=" << n;
        }
      }
    }
  }
}

// Sum of terms in the order of a form of width w: w partial sums over whole steps, combined in
// lane order, then the remaining terms; fewer than w terms in index order.
double laneSum(const Vec& t, std::size_t w) {
  double s = 0;
  std::size_t i = 0;
  // For {1, 2, 3, 4, 5} and w = 2 the lanes become 1 + 3 = 4 and 2 + 4 = 6, s becomes 10, and the
  // last element makes 15. With w = 1 the single lane is plain index order.
  if (t.size() >= w) {
    Vec p(w, 0.0);
    for (; i + w <= t.size(); i += w) {
      for (std::size_t j = 0; j < w; ++j) p[j] = p[j] + t[i + j];
    }
    s = p[0];
    for (std::size_t j = 1; j < w; ++j) s = s + p[j];
  }
  // The tail is added to the combined sum one element at a time, not to the lanes; the other order
  // could round differently.
  for (; i < t.size(); ++i) s = s + t[i];
  return s;
}

TEST(Forms, SumAndDotProductAddInTheirLaneOrder) {
  for (const Form& f : forms()) {
    for (std::size_t n : kLengths) {
      const Inputs in = makeInputs(n);
      Vec products(n), longer = in.b;
      // Storing the products rounds each one before it is summed, as the kernels must do. A form
      // that fused multiply and add would differ in the last bits.
      for (std::size_t i = 0; i < n; ++i) products[i] = in.a[i] * in.b[i];
      longer.push_back(1e300);  // beyond the shorter length: never read
      const double sum = laneSum(in.a, f.width), dot = laneSum(products, f.width);
      const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
      EXPECT_EQ(bits(f.entry.Sum(in.a)), bits(sum)) << f.entry.Name << " n=" << n;
      // Both argument orders are tried, so the shorter length has to be found on either side. At n
      // = 0, longer still holds one element and the result must be 0.
      EXPECT_EQ(bits(f.entry.DotProduct(in.a, longer)), bits(dot)) << f.entry.Name << " n=" << n;
      EXPECT_EQ(bits(f.entry.DotProduct(longer, in.a)), bits(dot)) << f.entry.Name << " n=" << n;
    }
  }
}

TEST(Forms, ReductionValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<double(const OpEntry&)> run;
    double want[3];  // portable, SSE2, AVX2; NaN: the result is NaN
  };
  // Sum order adds 2^53, 1, 1, 1, -2^53, 0, 0, 0, 1. In index order the first three 1s are lost
  // and only the last remains. Two lanes end at 0 and 2, four lanes at 0, 1, 1 and 1; adding the
  // last element gives 3 and 4.
  const double big = 0x1p53;  // big + 1 rounds back to big
  const Case cases[] = {
      {"Sum 1..5", [](E e) { return e.Sum(Vec{1, 2, 3, 4, 5}); }, {15, 15, 15}},
      {"Sum empty", [](E e) { return e.Sum({}); }, {0, 0, 0}},
      {"MaxAbs", [](E e) { return e.MaxAbs(Vec{-7, 3, 6.5}); }, {7, 7, 7}},
      {"MaxAbs empty", [](E e) { return e.MaxAbs({}); }, {0, 0, 0}},
      {"Dot 5x3", [](E e) { return e.DotProduct(Vec{1, 2, 3, 4, 5}, Vec{1, 1, 1}); }, {6, 6, 6}},
      {"Dot empty", [](E e) { return e.DotProduct({}, Vec{1}); }, {0, 0, 0}},
      // Each form's summation order shows in what it loses.
      {"Sum order", [&](E e) { return e.Sum(Vec{big, 1, 1, 1, -big, 0, 0, 0, 1}); }, {1, 3, 4}},
      {"Dot order",
       [&](E e) { return e.DotProduct(Vec{big, 1, 1, 1, -big, 0, 0, 0}, Vec(8, 1.0)); }, {0, 2, 3}},
      // The portable rule keeps a NaN running maximum, the lane rule a NaN element.
      {"MaxAbs NaN first", [&](E e) { return e.MaxAbs(Vec{nan, 1}); }, {nan, 1, 1}},
      {"MaxAbs NaN last", [&](E e) { return e.MaxAbs(Vec{1, nan}); }, {1, nan, nan}},
      {"MaxAbs NaN in lanes",
       [&](E e) { return e.MaxAbs(Vec{nan, 1, 1, 1, -5, 1, 1, 1, 2}); }, {nan, 5, 5}},
  };
  for (const Form& f : forms()) {
    for (const Case& tc : cases) {
      const double want = tc.want[f.width == 1 ? 0 : f.width == 2 ? 1 : 2];
      const double got = tc.run(f.entry);
      // NaN is unequal even to itself, so EXPECT_EQ could not confirm an expected NaN.
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << f.entry.Name << " " << tc.name << ": " << got;
      } else {
        EXPECT_EQ(got, want) << f.entry.Name << " " << tc.name;
      }
    }
  }
}

// Seven buffers of each element type, all of length 5; a case passes them cut to lens.
struct Bufs {
  // The sizes come from the kernels with the most blocks: MulAddBlock uses all four of d,
  // RotateDecayAccumulateF32 all seven of f.
  std::array<Vec, 4> d;
  std::array<F, 7> f;
};
using Lens = std::array<std::size_t, 7>;

TEST(Forms, LengthMismatchFailsBeforeWriting) {
  struct Case {
    const char* name;
    // How many leading entries of lens the call uses; the loop below shortens each of them in
    // turn.
    int arrays;
    std::function<void(const OpEntry&, Bufs&, const Lens&)> call;
  };
  // The view is cut, but the buffer behind it keeps five elements, so a form that missed the
  // mismatch would write into valid storage, where the comparison with fresh can find it.
  const auto D = [](Bufs& b, const Lens& l, int i) { return std::span(b.d[i]).first(l[i]); };
  const auto G = [](Bufs& b, const Lens& l, int i) { return std::span(b.f[i]).first(l[i]); };
  using L = const Lens&;
  const Case cases[] = {
      {"AddBlock", 3, [&](E e, Bufs& b, L l) { e.AddBlock(D(b, l, 0), D(b, l, 1), D(b, l, 2)); }},
      {"AddBlockInPlace", 2, [&](E e, Bufs& b, L l) { e.AddBlockInPlace(D(b, l, 0), D(b, l, 1)); }},
      {"MulBlock", 3, [&](E e, Bufs& b, L l) { e.MulBlock(D(b, l, 0), D(b, l, 1), D(b, l, 2)); }},
      {"MulBlockInPlace", 2, [&](E e, Bufs& b, L l) { e.MulBlockInPlace(D(b, l, 0), D(b, l, 1)); }},
      {"ScaleBlock", 2, [&](E e, Bufs& b, L l) { e.ScaleBlock(D(b, l, 0), D(b, l, 1), 2); }},
      {"AddMulBlock", 3,
       [&](E e, Bufs& b, L l) { e.AddMulBlock(D(b, l, 0), D(b, l, 1), D(b, l, 2), 2); }},
      {"MulAddBlock", 4,
       [&](E e, Bufs& b, L l) { e.MulAddBlock(D(b, l, 0), D(b, l, 1), D(b, l, 2), D(b, l, 3)); }},
      {"AddScaledBlockInPlace", 2,
       [&](E e, Bufs& b, L l) {
         // Stands in for the kernel SSE2 lacks by raising the expected failure, so that the loop
         // needs no special case.
         if (!e.AddScaledBlockInPlace) throw std::length_error("vecmath: slice length mismatch");
         e.AddScaledBlockInPlace(D(b, l, 0), D(b, l, 1), 2);
       }},
      {"Magnitude", 3, [&](E e, Bufs& b, L l) { e.Magnitude(D(b, l, 0), D(b, l, 1), D(b, l, 2)); }},
      {"Power", 3, [&](E e, Bufs& b, L l) { e.Power(D(b, l, 0), D(b, l, 1), D(b, l, 2)); }},
      {"RotateDecayComplexF32", 5,
       [&](E e, Bufs& b, L l) {
         e.RotateDecayComplexF32(G(b, l, 0), G(b, l, 1), G(b, l, 2), G(b, l, 3), G(b, l, 4));
       }},
      {"RotateDecayAccumulateF32", 7,
       [&](E e, Bufs& b, L l) {
         e.RotateDecayAccumulateF32(G(b, l, 0), G(b, l, 1), G(b, l, 2), G(b, l, 3), G(b, l, 4),
                                    G(b, l, 5), G(b, l, 6));
       }},
  };
  Bufs fresh;
  for (int i = 0; i < 4; ++i) fresh.d[i] = Vec{1.5, 2.5, 3.5, 4.5, 5.5};
  for (int i = 0; i < 7; ++i) fresh.f[i] = F{0.5f, 0.25f, 0.75f, 1, 2};
  for (const Form& f : forms()) {
    for (const Case& tc : cases) {
      for (int shorter = 0; shorter < tc.arrays; ++shorter) {
        // One block is short and the rest keep length 5. The case for index 0 sets 3 against 5,
        // the others 4 against 5, so a block only one element short must be caught too.
        Lens lens;
        lens.fill(5);
        lens[shorter] = shorter == 0 ? 3 : 4;
        Bufs b = fresh;
        try {
          tc.call(f.entry, b, lens);
          // Reached only if the call returned. An exception of another type is not caught here and
          // fails the test by leaving it.
          ADD_FAILURE() << f.entry.Name << " " << tc.name << ": no failure";
        } catch (const std::length_error& err) {
          EXPECT_STREQ(err.what(), "vecmath: slice length mismatch");
        }
        // Every buffer is compared, not just the first, because the oscillator kernels also write
        // re and im.
        EXPECT_EQ(b.d, fresh.d) << f.entry.Name << " " << tc.name << " short " << shorter;
        EXPECT_EQ(b.f, fresh.f) << f.entry.Name << " " << tc.name << " short " << shorter;
      }
    }
  }
}

TEST(Forms, DitherPosOutsideFieldFailsBeforeTouchingAnything) {
  for (const Form& f : forms()) {
    for (int pos : {-1, 64, 1000}) {
      // One element is less than a vector step, nine are more than two steps of four doubles; the
      // pos test must come before either path.
      for (std::size_t n : {1u, 9u}) {
        DitherField field;
        field.fill(7);
        const DitherField before = field;
        Vec dst(n, 1.0);
        EXPECT_THROW(f.entry.GenerateTPDF(dst, 1, field, pos), std::out_of_range) << f.entry.Name;
        EXPECT_THROW(f.entry.AddDitherTPDF(dst, 1, field, pos), std::out_of_range) << f.entry.Name;
        // Checked after both calls, so this covers GenerateTPDF and AddDitherTPDF together.
        EXPECT_EQ(dst, Vec(n, 1.0));
        EXPECT_EQ(field, before);
      }
      DitherField field{};
      EXPECT_EQ(f.entry.GenerateTPDF({}, 1, field, pos), pos);  // an empty block tests nothing
    }
  }
}

TEST(Forms, AVX2EntriesRefuseToRunWithoutAVX2) {
  // The refusal can be seen only where AVX2 units cannot run; elsewhere these calls would simply
  // succeed.
  if (support::DetectProcessorFeatures().RunsAVX2Units()) {
    GTEST_SKIP() << "this processor runs AVX2 units";
  }
  // Taken directly from avx2, since forms() leaves this entry out on such a processor.
  const OpEntry& e = avx2::Entry();
  Vec x{1, 2};
  // The length and pos failures derive from std::logic_error, so a std::runtime_error here cannot
  // be one of them. The empty sum below returns before the processor test is reached.
  EXPECT_THROW(e.Sum(x), std::runtime_error);
  EXPECT_THROW(e.AddBlock(x, x, x), std::runtime_error);
  EXPECT_EQ(e.Sum({}), 0);  // nothing to run
}

}  // namespace
}  // namespace ostrel::vecmath::registry
