#include "ostrel-vecmath/internal/registry/op_registry.hpp"

template class support::OpRegistry<ostrel::vecmath::registry::OpEntry>;

namespace ostrel::vecmath::registry {

namespace {
// Constant-initialised: no constructor runs at load, so registrations may come in any order.
constinit OpRegistry global;
}  // namespace

OpRegistry* Global() noexcept { return &global; }

}  // namespace ostrel::vecmath::registry
