#include "ostrel-fft/internal/transform/stockham.hpp"

#include <mutex>

#include "ostrel-fft/internal/fft/engine.hpp"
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
    fft::initEngineFunctions();
    transform::initStockhamFunctions();
  });
}

}  // namespace ostrel::fft
