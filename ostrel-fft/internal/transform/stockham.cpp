#include "ostrel-fft/internal/transform/stockham.hpp"

#include <mutex>

#include "ostrel-fft/internal/kernels/stockham.hpp"

namespace ostrel::fft::transform {

constinit fftypes::CodeletFunc<fftypes::Complex64> forwardStockhamComplex64 = nullptr;
constinit fftypes::CodeletFunc<fftypes::Complex128> forwardStockhamComplex128 = nullptr;

void initStockhamFunctions() noexcept {
  forwardStockhamComplex64 = kernels::ForwardStockhamComplex64;
  forwardStockhamComplex128 = kernels::ForwardStockhamComplex128;
}

}  // namespace ostrel::fft::transform

namespace ostrel::fft {

namespace {
constinit std::once_flag engineFunctions;
}  // namespace

void InitEngineFunctions() noexcept {
  std::call_once(engineFunctions, [] {
    // The engine's portable and x86-64 function variables are stored here, before the copy.
    transform::initStockhamFunctions();
  });
}

}  // namespace ostrel::fft
