/*
 * Checks what the parameter builder stores, which problems it reports and how choice parameters
 * convert between text and values. Most tests chain steps, call TryBuild and look at both halves
 * of the result, because the parameter comes back even beside an error. Exact message comparison
 * also proves that no further problem was reported. The choice tests share one three-option list
 * where they can and go through FormatValue and ParseValue, which work with normalized values.
 */
#include "harmel/pkg/framework/param/builder.hpp"

#include <gtest/gtest.h>
#include <locale.h>

#include <limits>

namespace harmel::framework::param {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Builder, NewAndTryBuildSetTheDefaults) {
  auto [p, err] = New(3, "Depth").Range(0, 10).Default(2.5).Unit("%").TryBuild();
  ASSERT_TRUE(err.ok()) << err.Message();
  EXPECT_EQ(p->ID, 3u);
  EXPECT_EQ(p->Name, "Depth");
  EXPECT_EQ(p->ShortName, "Depth");
  EXPECT_EQ(p->Unit, "%");
  EXPECT_EQ(p->Flags, CanAutomate);
  EXPECT_EQ(p->UnitID, 0);
  EXPECT_EQ(p->StepCount, 0);
  // 2.5 of 0..10 is a quarter, which a double holds exactly, so plain equality is enough.
  EXPECT_EQ(p->DefaultValue, 0.25);
  EXPECT_EQ(p->GetNormalized(), 0.25);
}

TEST(Builder, NamedBuilderChains) {
  Builder b = New(1, "P");
  // On a named builder the steps pick the lvalue overloads and change it in place, so the returned
  // reference can be ignored.
  b.Range(0, 4).Steps(4);
  b.AddFlags(IsHidden).AddFlags(IsBypass);
  auto [p, err] = b.TryBuild();
  ASSERT_TRUE(err.ok()) << err.Message();
  EXPECT_EQ(p->StepCount, 4);
  // The two AddFlags calls add up and keep the CanAutomate flag set at creation.
  EXPECT_EQ(p->Flags, CanAutomate | IsHidden | IsBypass);
}

TEST(Builder, EachProblemHasItsMessage) {
  struct Case {
    const char* name;
    // A Builder can be moved but not copied, so each row holds a function that makes a fresh one.
    std::function<Builder()> make;
    const char* msg;
    const support::Error& sentinel;
  };
  // Each row breaks a single rule. The curve on steps uses 0..2 with 2 steps, which passes the
  // span check, and the NaN bound compares false in the range check, leaving only the curve's
  // complaint.
  const Case cases[] = {
      {"nan factor", [] { return New(1, "P").Logarithmic(kNaN); },
       "factor NaN: invalid logarithmic curve factor", ErrInvalidCurveFactor()},
      {"zero factor", [] { return New(1, "P").Logarithmic(0); },
       "factor 0: invalid logarithmic curve factor", ErrInvalidCurveFactor()},
      {"infinite factor", [] { return New(1, "P").Logarithmic(kInf); },
       "factor +Inf: invalid logarithmic curve factor", ErrInvalidCurveFactor()},
      {"infinite default", [] { return New(1, "P").Default(-kInf); },
       "default value -Inf: invalid number", ErrInvalidNumber()},
      {"negative steps", [] { return New(1, "P").Steps(-1); },
       "step count -1: invalid step count", ErrInvalidStepCount()},
      {"empty name", [] { return New(1, ""); }, "parameter name must not be empty",
       ErrMissingName()},
      {"empty range", [] { return New(1, "P").Range(1.5, 1.5); },
       "\"P\": min 1.5, max 1.5: parameter max must be greater than min", ErrInvalidRange()},
      {"steps not spanning the range", [] { return New(1, "P").Range(0, 1).Steps(3); },
       "\"P\": range 0..1 does not span 3 steps: invalid step count", ErrInvalidStepCount()},
      {"curve on steps", [] { return New(1, "P").Range(0, 2).Steps(2).Logarithmic(3); },
       "\"P\": logarithmic normalization requires a continuous parameter: invalid step count",
       ErrInvalidStepCount()},
      {"curve on an infinite span", [] { return New(1, "P").Range(0, kInf).Logarithmic(3); },
       "\"P\": logarithmic normalization requires a finite range span: "
       "parameter max must be greater than min",
       ErrInvalidRange()},
      {"curve on a NaN bound", [] { return New(1, "P").Range(kNaN, 1).Logarithmic(3); },
       "\"P\": logarithmic normalization requires a finite range span: "
       "parameter max must be greater than min",
       ErrInvalidRange()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [p, err] = c.make().TryBuild();
    // Callers may use the parameter without looking at the error, so it must exist in every
    // failing case.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(err.Message(), c.msg);
    EXPECT_TRUE(support::Is(err, c.sentinel));
  }
}

TEST(Builder, RejectedStepsKeepTheirFieldsAndAllProblemsAreJoinedInOrder) {
  // The step errors come first, in call order, and the empty name last, because TryBuild checks it
  // after copying the recorded ones. Range 0..5 is valid and adds nothing.
  auto [p, err] = New(1, "").Range(0, 5).Logarithmic(-1).Steps(-2).Default(kNaN).TryBuild();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(err.Message(),
            "factor -1: invalid logarithmic curve factor\n"
            "step count -2: invalid step count\n"
            "default value NaN: invalid number\n"
            "parameter name must not be empty");
  EXPECT_TRUE(support::Is(err, ErrInvalidCurveFactor()));
  EXPECT_TRUE(support::Is(err, ErrInvalidStepCount()));
  EXPECT_TRUE(support::Is(err, ErrInvalidNumber()));
  EXPECT_TRUE(support::Is(err, ErrMissingName()));
  EXPECT_EQ(p->LogarithmicFactor(), 0);
  EXPECT_EQ(p->StepCount, 0);
  // The rejected NaN left the raw default at 0, which is the bottom of 0..5 and so normalizes to
  // 0.
  EXPECT_EQ(p->DefaultValue, 0);
  EXPECT_EQ(New(1, "").Build()->Name, "");  // Build drops the error, keeps the parameter
}

std::vector<ChoiceOption> lowMidHigh() {
  // Only High has aliases, one of them capitalized, so the list covers both the alias path and
  // options that skip it.
  return {{0, "Low", {}}, {1, "Mid", {}}, {2, "High", {"max", "Top"}}};
}

TEST(Choice, IsAListOverTheOptions) {
  auto [p, err] = Choice(5, "Level", lowMidHigh()).TryBuild();
  ASSERT_TRUE(err.ok()) << err.Message();
  EXPECT_EQ(p->Flags, CanAutomate | IsList);
  EXPECT_EQ(p->Min, 0);
  EXPECT_EQ(p->Max, 2);
  EXPECT_EQ(p->StepCount, 2);
  EXPECT_EQ(p->DefaultValue, 0);
  // Half of the range 0..2 is plain value 1, which matches Mid exactly.
  EXPECT_EQ(p->FormatValue(0.5), "Mid");
  EXPECT_EQ(p->FormatValue(1), "High");
}

TEST(Choice, FormatsValuesBetweenAndOutsideTheOptions) {
  // A continuous range from -5 to 5 reaches plain values the steps never give.
  auto p = Choice(5, "Level", lowMidHigh()).Steps(0).Range(-5, 5).Build();
  struct Case {
    double normalized;
    const char* text;
  };
  // The plain value is -5 + 10 times the normalized one. Only 0.6 hits an option exactly; 0.67 and
  // 0.45 use the position fallback. The last two sit on its excluded ends, 3 being the number of
  // options and -1 the lower limit.
  for (const Case& c : std::initializer_list<Case>{{0.6, "Mid"},       // 1
                                                   {0.67, "Mid"},      // 1.7
                                                   {0.45, "Low"},      // -0.5 truncates to 0
                                                   {0.8, "Unknown"},   // 3
                                                   {0.4, "Unknown"}})  // -1
  {
    EXPECT_EQ(p->FormatValue(c.normalized), c.text) << c.normalized;
  }
}

TEST(Choice, ParsesNamesFoldedAndAliasesTrimmed) {
  auto p = Choice(5, "Level", lowMidHigh()).Build();
  struct Case {
    const char* text;
    double want;
  };
  // Results are normalized over 0..2, so Mid's 1 becomes 0.5 and High's 2 becomes 1. The padded
  // MAX matches because aliases are compared with trimmed text.
  for (const Case& c : std::initializer_list<Case>{
           {"mid", 0.5}, {"MID", 0.5}, {"Low", 0}, {"high", 1}, {"  MAX\t", 1}, {"top", 1}}) {
    auto r = p->ParseValue(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().Message();
    EXPECT_EQ(*r, c.want) << c.text;
  }
  // The leading space makes " mid" fail: names are not trimmed, and Mid has no alias to match
  // instead.
  for (const char* text : {" mid", "medium", ""}) {
    auto r = p->ParseValue(text);
    ASSERT_FALSE(r.ok()) << text;
    // The message quotes the text as it was passed in, not the trimmed or lowered form.
    EXPECT_EQ(r.error().Message(), std::string("unknown option: ") + text);
    EXPECT_TRUE(support::Is(r.error(), ErrUnknownOption()));
  }
}

TEST(Choice, FoldsBeyondASCII) {
  // Only probes whether the system has these character tables; the locale object is released at
  // once and the test is skipped without it.
  if (locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    freelocale(loc);
  } else {
    GTEST_SKIP() << "no C.UTF-8 character tables on this system";
  }
  auto p = Choice(1, "Mode", {{0, "Ωmega", {}}, {1, "Kelvin", {"ÄRGER"}}}).Build();
  // The first two texts match names and the third an alias, so folding is tested on both paths,
  // with trimming on the last.
  for (const char* text : {"ωMEGA", "\u212Aelvin", " ärger "}) {  // U+212A: the Kelvin sign
    EXPECT_TRUE(p->ParseValue(text).ok()) << text;
  }
  // A Latin O is a different letter from the Greek one in the option name, not another case of it.
  EXPECT_FALSE(p->ParseValue("Omega").ok());
}

TEST(Choice, WithoutOptionsOrWithOneIsRejected) {
  auto [none, err] = Choice(1, "Empty", {}).TryBuild();
  EXPECT_EQ(err.Message(), "\"Empty\": choice parameter requires at least one option");
  EXPECT_TRUE(support::Is(err, ErrNoOptions()));
  // The formatter for an empty list gives an empty string, so displaying such a parameter still
  // works.
  EXPECT_EQ(none->FormatValue(0.5), "");

  // A single option gives the range 0..0 and 0 steps. The step check is skipped for 0 steps, so
  // the range error stands alone.
  auto [one, err1] = Choice(1, "One", {{0, "Only", {}}}).TryBuild();
  EXPECT_EQ(err1.Message(), "\"One\": min 0, max 0: parameter max must be greater than min");
  EXPECT_EQ(one->StepCount, 0);
}

TEST(Choice, ProgramParameterAsTheBindingBuildsIt) {
  std::vector<ChoiceOption> options;
  for (int i = 0; i < 9; ++i) options.push_back({static_cast<double>(i), "P" + std::to_string(i), {}});
  // The later Default(4) replaces the first option as the default, and IsProgramChange joins the
  // flags Choice has set.
  auto [p, err] = Choice(5, "Program", options).Default(4).AddFlags(IsProgramChange).TryBuild();
  ASSERT_TRUE(err.ok()) << err.Message();
  EXPECT_EQ(p->Flags, CanAutomate | IsList | IsProgramChange);
  // Nine options span 0..8 in 8 steps, so program 4 lies at 4/8.
  EXPECT_EQ(p->DefaultValue, 0.5);
  // 0.94 of 8 is 7.52, between two programs, yet the result must be a whole program number.
  EXPECT_EQ(p->Denormalize(0.94), 8);
  EXPECT_EQ(p->FormatValue(p->GetNormalized()), "P4");
}

}  // namespace
}  // namespace harmel::framework::param
