// The entries of the AVX2 kernels: baseline code that tests lengths, pos and the processor before
// it hands a block to the AVX2-built routines of avx2_vector.cpp.

#include "ostrel-vecmath/arch/amd64/avx2/kernels.hpp"

#include <mutex>
#include <stdexcept>

#include "ostrel-vecmath/arch/amd64/avx2/avx2_vector.hpp"
#include "ostrel-vecmath/internal/registry/kernel_entries.hpp"
#include "support/processor_features.hpp"

namespace ostrel::vecmath::avx2 {

namespace {

// The last test before a block reaches AVX2 code.
void requireAVX2() {
  if (!support::DetectProcessorFeatures().RunsAVX2Units()) {
    throw std::runtime_error("vecmath: avx2 kernels need a processor with AVX2 and FMA");
  }
}

using entries = registry::KernelEntries<detail::routines, requireAVX2>;

}  // namespace

const registry::OpEntry& Entry() noexcept {
  static constexpr registry::OpEntry entry = entries::Entry("avx2", registry::SIMDAVX2, 20, true);
  return entry;
}

void Init() noexcept {
  static std::once_flag once;
  std::call_once(once, [] { registry::Global()->Register(Entry()); });
}

}  // namespace ostrel::vecmath::avx2
