/*
 * Checks the load steps by their effects: tables empty before, filled after, and unchanged by a
 * repeated call. The first expectations need a process in which nothing has run these steps yet.
 */
#include "ostrel-dsp/dsp/init.hpp"

#include <gtest/gtest.h>

#include "ostrel-dsp/dsp/effects/chebyshev.hpp"
#include "ostrel-dsp/dsp/filter/biquad/internal/arch/registry/op_registry.hpp"
#include "ostrel-dsp/dsp/window/metadata.hpp"
#include "ostrel-vecmath/internal/registry/op_registry.hpp"

namespace ostrel::dsp {
namespace {

// A template, so one helper serves both the biquad and the vector-math registry. The result holds
// views of the names, not copies.
template <class Entries>
std::vector<std::string_view> names(const Entries& entries) {
  std::vector<std::string_view> out;
  for (const auto& e : entries) out.push_back(e.Name);
  return out;
}

TEST(Init, EachStepFillsItsTablesOnce) {
  const std::vector<std::string_view> order{"avx2", "sse2", "generic"};
  EXPECT_TRUE(filter::biquad::arch::registry::Global()->Entries().empty());
  EXPECT_TRUE(window::metadataByType().empty());
  for (int i = 0; i < 2; ++i) InitKernels();
  EXPECT_EQ(names(filter::biquad::arch::registry::Global()->Entries()), order);
  EXPECT_EQ(names(vecmath::registry::Global()->Entries()), order);
  EXPECT_EQ(window::metadataByType().size(), 19u);

  EXPECT_EQ(effects::chebyshevPowerBasis()[1][1], 0);  // a step of its own, later at load
  for (int i = 0; i < 2; ++i) InitChebyshevTable();
  EXPECT_EQ(effects::chebyshevPowerBasis()[1][1], 1);
  // The leading coefficient of the Chebyshev polynomial of degree n is 2^(n-1), so degree 24 gives
  // 2^23 = 8388608.
  EXPECT_EQ(effects::chebyshevPowerBasis()[24][24], 8388608);
}

}  // namespace
}  // namespace ostrel::dsp
