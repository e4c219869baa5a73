/*
 * Checks the conversions, the stored value and the text handling of parameters made through the
 * builder. Three helpers supply a linear, a stepped and a curved parameter, which between them
 * reach the separate branches of Normalize and Denormalize. Many expectations compare doubles for
 * exact equality, so even a reordering of the arithmetic in the conversions can make them fail.
 */
#include "harmel/pkg/framework/param/parameter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "harmel/pkg/framework/param/builder.hpp"

namespace harmel::framework::param {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::shared_ptr<Parameter> linear(double lo, double hi) { return New(1, "P").Range(lo, hi).Build(); }
// Eight steps over 1 to 9 give nine plain values, each 1/8 apart in normalized terms.
std::shared_ptr<Parameter> stepped() { return New(1, "P").Range(1, 9).Steps(8).Build(); }
std::shared_ptr<Parameter> speed() {
  return New(0, "Speed").Range(0.0010000000474974513, 10).Logarithmic(10000).Build();
}

// At 0.5 the curve gives (sqrt(10001) - 1) / 10000, about 0.0099005. Scaled by the range of about
// 9.999 and shifted by 0.001, that is about 0.099995.
TEST(ParameterConversion, LogarithmicCurveGivesTheKnownValues) {
  auto p = speed();
  EXPECT_EQ(p->Denormalize(0.25), 0.009999350013081188);
  EXPECT_EQ(p->Denormalize(0.5), 0.099995099422046);
  EXPECT_EQ(p->Denormalize(0.75), 0.9999750916053856);
  EXPECT_EQ(p->Normalize(1.0), 0.7500027043991746);
}

TEST(ParameterConversion, CurveEndsAreExact) {
  auto p = New(1, "P").Range(0.1, 7.3).Logarithmic(50).Build();
  EXPECT_EQ(p->Denormalize(0), 0.1);
  EXPECT_EQ(p->Denormalize(1), 7.3);
  EXPECT_EQ(p->Denormalize(2), 7.3);
  EXPECT_EQ(p->Normalize(0.1), 0);
  EXPECT_EQ(p->Normalize(7.3), 1);
  // The last value lies close to the end, where rounding could push the result past Max. The round
  // trip passes through expm1 and log1p, so it is compared with a tolerance.
  for (double n : {0.1, 0.3, 0.6, 0.9, 0.999999}) {
    double plain = p->Denormalize(n);
    EXPECT_LE(plain, 7.3);
    EXPECT_NEAR(p->Normalize(plain), n, 1e-12) << n;
  }
}

TEST(ParameterConversion, TinyCurveFactorIsLinear) {
  // The factor equals the threshold exactly, and the conversions use the curve only above it. The
  // results are thus plain linear ones: 0.25 * 4 + 2 = 3 and (5 - 2) / 4 = 0.75.
  auto p = New(1, "P").Range(2, 6).Logarithmic(2.220446049250313e-16).Build();
  EXPECT_EQ(p->Denormalize(0.25), 3);
  EXPECT_EQ(p->Normalize(5), 0.75);
}

TEST(ParameterConversion, SteppedRoundsHalfAwayFromZeroAndDoesNotRoundNormalize) {
  auto p = stepped();
  EXPECT_EQ(p->Denormalize(0.5), 5);
  EXPECT_EQ(p->Denormalize(0.0625), 2);  // 0.5 of a step rounds up
  // 8 * 0.06 = 0.48 rounds down to step 0, which is the plain value 1.
  EXPECT_EQ(p->Denormalize(0.06), 1);
  EXPECT_EQ(p->Normalize(5), 0.5);
  EXPECT_EQ(p->Normalize(5.5), 0.5625);  // not snapped to a step
  // 0 and 20 lie outside 1 to 9: -1/8 clamps to 0 and 19/8 clamps to 1.
  EXPECT_EQ(p->Normalize(0), 0);
  EXPECT_EQ(p->Normalize(20), 1);
}

TEST(ParameterConversion, OutOfRangeAndNaN) {
  struct Case {
    const char* name;
    std::shared_ptr<Parameter> p;
  };
  Case cases[] = {{"linear", linear(-2, 3)}, {"stepped", stepped()}, {"curve", speed()}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.p->Normalize(kNaN), 0);
    EXPECT_EQ(c.p->Denormalize(kNaN), c.p->Min);
    EXPECT_EQ(c.p->Denormalize(-3), c.p->Min);
    EXPECT_EQ(c.p->Denormalize(1.5), c.p->Max);
  }
  // With Min equal to Max, Normalize returns 0 before it divides, so even 100 gives 0 and not 1.
  auto flat = New(1, "P").Range(4, 4).Build();
  EXPECT_EQ(flat->Normalize(4), 0);
  EXPECT_EQ(flat->Normalize(100), 0);
}

TEST(ParameterValue, SetNormalizedClampsAndIgnoresNonFinite) {
  auto p = linear(0, 1);
  // Sets a value that clamping could not produce, so an infinity stored as 1 or a NaN stored as 0
  // would show.
  p->SetNormalized(0.3);
  p->SetNormalized(kInf);
  EXPECT_EQ(p->GetNormalized(), 0.3);
  p->SetNormalized(kNaN);
  EXPECT_EQ(p->GetNormalized(), 0.3);
  p->SetNormalized(-0.5);
  EXPECT_EQ(p->GetNormalized(), 0);
  p->SetNormalized(7);
  EXPECT_EQ(p->GetNormalized(), 1);
  p->SetNormalized(-0.0);
  // Needs signbit, because -0.0 compares equal to 0 and EXPECT_EQ would accept either.
  EXPECT_FALSE(std::signbit(p->GetNormalized()));
}

TEST(ParameterValue, SetPlainGoesThroughNormalize) {
  auto p = linear(0, 200);
  p->SetPlain(50);
  EXPECT_EQ(p->GetNormalized(), 0.25);
  EXPECT_EQ(p->GetPlain(), 50);
  // Ignored before Normalize, which would have clamped it to 0. The finite 1e9 below does get
  // clamped, to 1.
  p->SetPlain(-kInf);
  EXPECT_EQ(p->GetNormalized(), 0.25);
  p->SetPlain(1e9);
  EXPECT_EQ(p->GetNormalized(), 1);
}

TEST(ParameterText, FormatValue) {
  EXPECT_EQ(linear(0, 100)->FormatValue(0.5), "50.00");
  EXPECT_EQ(linear(0, 1)->FormatValue(0.125), "0.12");  // exact tie: to even
  // Also an exact tie, but here the even last digit is the upper one.
  EXPECT_EQ(linear(0, 1)->FormatValue(0.375), "0.38");
  EXPECT_EQ(linear(-1, 1)->FormatValue(0), "-1.00");
  EXPECT_EQ(stepped()->FormatValue(0.5), "5");
  auto custom = New(1, "P").Range(0, 10).Formatter(
      [](double plain) { return "v=" + std::to_string(static_cast<int>(plain)); }, nullptr).Build();
  EXPECT_EQ(custom->FormatValue(0.7), "v=7");
}

TEST(ParameterText, ParseValue) {
  auto p = linear(0, 100);
  struct Case {
    const char* text;
    double want;
  };
  // Well-formed numbers outside the range clamp: "-3" to 0, "250" and "inf" to 1. "NaN" parses,
  // and Normalize turns it into 0. "-1e-400" is too small for a double and reads as zero, not as a
  // range error.
  for (const Case& c : std::initializer_list<Case>{
           {"50", 0.5}, {"+25", 0.25}, {"1e1", 0.1}, {"7.5E+0", 0.075}, {".5", 0.005},
           {"1.", 0.01}, {"-3", 0}, {"250", 1}, {"inf", 1}, {"-Infinity", 0}, {"NaN", 0},
           {"-1e-400", 0}}) {
    auto r = p->ParseValue(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().Message();
    EXPECT_EQ(*r, c.want) << c.text;
  }
  struct Bad {
    const char* text;
    const char* msg;
  };
  // "1e" and "0x10" fail because parsing stops before the end of the text, and "+nan" because nan
  // takes no sign. "-0.001e312" is out of range: two zeros after the point give -2, plus 312 makes
  // 310, which is positive and so counts as overflow.
  for (const Bad& c : std::initializer_list<Bad>{
           {"", "parsing \"\": invalid syntax"},
           {" 50", "parsing \" 50\": invalid syntax"},
           {"50 ", "parsing \"50 \": invalid syntax"},
           {"abc", "parsing \"abc\": invalid syntax"},
           {"1e", "parsing \"1e\": invalid syntax"},
           {"+-1", "parsing \"+-1\": invalid syntax"},
           {"+nan", "parsing \"+nan\": invalid syntax"},
           {"nan(1)", "parsing \"nan(1)\": invalid syntax"},
           {"0x10", "parsing \"0x10\": invalid syntax"},
           {"1_000", "parsing \"1_000\": invalid syntax"},
           {"1e400", "parsing \"1e400\": value out of range"},
           {"-0.001e312", "parsing \"-0.001e312\": value out of range"}}) {
    auto r = p->ParseValue(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().Message(), c.msg);
  }
}

TEST(ParameterText, CustomParserReplacesTheStandardOne) {
  auto failure = support::New("no dice");
  auto p = New(1, "P").Range(0, 10).Formatter(nullptr, [&](std::string_view text) -> support::Result<double> {
    if (text == "half") return 5.0;
    return failure;
  }).Build();
  auto r = p->ParseValue("half");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, 0.5);
  // The standard parser would accept "5", so this failure shows that there is no fallback to it.
  // The custom error comes through with its identity intact.
  auto bad = p->ParseValue("5");
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(support::Is(bad.error(), failure));
  EXPECT_EQ(p->FormatValue(0.5), "5.00");  // no formatter given: the standard text stays
}

}  // namespace
}  // namespace harmel::framework::param
