/*
 * Checks the table's size, the gap in its types and a sample of rows, with exact equality rather
 * than a tolerance. The figures are stored constants, so a single changed bit counts as a failure.
 */
#include "ostrel-dsp/dsp/window/metadata.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace ostrel::dsp::window {
namespace {

TEST(WindowMetadata, HoldsNineteenRowsWithTheirStoredFigures) {
  InitMetadata();
  // The repeated call must leave the table at 19 rows.
  InitMetadata();
  const auto& m = metadataByType();
  EXPECT_EQ(m.size(), 19u);
  for (int t = 18; t <= 31; ++t) EXPECT_EQ(m.count(static_cast<Type>(t)), 0u) << t;

  struct Want {
    Type type;
    const char* name;
    double enbw, sidelobe, gain, gainSquared;
  };
  const Want rows[] = {
      {TypeRectangular, "Rectangular", 1, -13.3, 1, 1},
      {TypeBlackman, "Blackman", 1.727, -58.1, 0.42, 0.1764},  // not 0.42 * 0.42
      {TypeFlatTop, "FlatTop", 3.77, -93, 0.21557895, 0.046474285619102496},
      {TypeCosine, "Cosine", 1.233, -23, 0.6366197723675814, 0.4052847345693511},
      {TypeWelch, "Welch", 1.2, -21.3, 2.0 / 3.0, 4.0 / 9.0},
      {TypeNuttallCFD, "Nuttall CFD", 2.021, -93.3, 0.338946, 0.114885391716},
  };
  for (const Want& w : rows) {
    // Stops the test here if the row is absent, since at() would throw on a missing key.
    ASSERT_EQ(m.count(w.type), 1u) << w.name;
    const Metadata& got = m.at(w.type);
    EXPECT_EQ(got.Name, w.name);
    EXPECT_EQ(got.ENBW, w.enbw) << w.name;
    EXPECT_EQ(got.HighestSidelobe, w.sidelobe) << w.name;
    EXPECT_EQ(got.CoherentGain, w.gain) << w.name;
    EXPECT_EQ(got.CoherentGainSquared, w.gainSquared) << w.name;
  }
  EXPECT_NE(m.at(TypeBlackman).CoherentGainSquared, 0.42 * 0.42);

  const Metadata& free = m.at(TypeFreeCosine);
  EXPECT_EQ(free.Name, "Free Cosine");
  for (double x : {free.ENBW, free.HighestSidelobe, free.CoherentGain, free.CoherentGainSquared}) {
    // A NaN is unequal even to itself, so the bits are compared. That also checks the payload: a
    // quiet NaN ending in 0 instead of 1 would fail.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(x), 0x7FF8000000000001u);
  }
}

}  // namespace
}  // namespace ostrel::dsp::window
