#include "ostrel-dsp/dsp/filter/biquad/internal/arch/registry/op_registry.hpp"

template class support::OpRegistry<ostrel::dsp::filter::biquad::arch::registry::OpEntry>;

namespace ostrel::dsp::filter::biquad::arch::registry {

namespace {
// Constant-initialised: no constructor runs at load, so registrations may come in any order.
constinit OpRegistry global;
}  // namespace

OpRegistry* Global() noexcept { return &global; }

}  // namespace ostrel::dsp::filter::biquad::arch::registry
