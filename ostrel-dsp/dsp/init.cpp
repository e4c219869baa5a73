/*
 * Forwards the load-time steps of the filter, vector-math, window and effects code through two
 * functions. Neither keeps a guard of its own, so running the work once rests on the functions
 * called.
 */
#include "ostrel-dsp/dsp/init.hpp"

#include "ostrel-dsp/dsp/effects/chebyshev.hpp"
#include "ostrel-dsp/dsp/filter/biquad/internal/arch/amd64/avx2/process_block.hpp"
#include "ostrel-dsp/dsp/filter/biquad/internal/arch/amd64/sse2/process_block.hpp"
#include "ostrel-dsp/dsp/filter/biquad/internal/arch/generic/process_block.hpp"
#include "ostrel-dsp/dsp/window/metadata.hpp"
#include "ostrel-vecmath/arch/amd64/avx2/kernels.hpp"
#include "ostrel-vecmath/arch/amd64/sse2/kernels.hpp"
#include "ostrel-vecmath/arch/generic/kernels.hpp"

namespace ostrel::dsp {

void InitKernels() noexcept {
  // Call order becomes entry order: the tests expect avx2, sse2, generic from both registries.
  filter::biquad::arch::avx2::Init();
  filter::biquad::arch::sse2::Init();
  filter::biquad::arch::generic::Init();
  vecmath::avx2::Init();
  vecmath::sse2::Init();
  vecmath::generic::Init();
  window::InitMetadata();
}

void InitChebyshevTable() noexcept { effects::InitChebyshevPowerBasis(); }

}  // namespace ostrel::dsp
