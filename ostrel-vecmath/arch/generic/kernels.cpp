#include "ostrel-vecmath/arch/generic/kernels.hpp"

#include <mutex>

#include "ostrel-vecmath/internal/registry/kernel_entries.hpp"
#include "ostrel-vecmath/internal/registry/vector_body.hpp"

namespace ostrel::vecmath::generic {

namespace {

// One element per step. A later element replaces the maximum only when it is larger, so a NaN
// first element stays and a later NaN is skipped.
struct portable : registry::scalarLane {
  static D max(D m, D e) { return e > m ? e : m; }
};

constexpr registry::VectorRoutines routines = registry::vectorBody<portable>::routines();
using entries = registry::KernelEntries<routines>;

}  // namespace

const registry::OpEntry& Entry() noexcept {
  static constexpr registry::OpEntry entry =
      entries::Entry("generic", registry::SIMDGeneric, 0, true);
  return entry;
}

void Init() noexcept {
  static std::once_flag once;
  std::call_once(once, [] { registry::Global()->Register(Entry()); });
}

}  // namespace ostrel::vecmath::generic
