// Lookup runs on the transform path: this file counts every allocation of the executable and
// requires none while Lookup runs.

#include <gtest/gtest.h>

#include "ostrel-fft/internal/registry/registry.hpp"
#include "ostrel-fft/internal/testkit/alloc/counter.hpp"

namespace ostrel::fft::registry {
namespace {

TEST(Registry, LookupAllocatesNothing) {
  CodeletRegistry<fftypes::Complex64> r;
  r.Create();
  for (int i = 0; i < 12; ++i) {
    CodeletEntry<fftypes::Complex64> e;
    e.Size = 4 << (i % 4);
    e.SIMDLevel = static_cast<fftypes::SIMDLevel>(i % 6);
    e.Priority = i;
    e.Signature = "a signature longer than any short-string buffer " + std::to_string(i);
    r.Register(e);
  }
  const cpu::Features f = cpu::DetectFeatures();
  long found = 0;
  testkit::StartCountingAllocations();
  for (int i = 0; i < 1000; ++i) {
    found += r.Lookup(4 << (i % 5), f) != nullptr;
  }
  EXPECT_EQ(testkit::StopCountingAllocations(), 0);
  EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace ostrel::fft::registry
