#pragma once
// Tests of instruction-set code run only where the processor (and the system) supports the
// level; elsewhere they are skipped with the reason, never silently passed.

#include <optional>
#include <string>

#include "ostrel-fft/internal/fftypes/fftypes.hpp"

namespace ostrel::fft::testkit {

// Empty when the running processor supports level, else why not.
std::optional<std::string> MissingLevel(fftypes::SIMDLevel level);

}  // namespace ostrel::fft::testkit

// In a test body: skip unless the processor runs level.
#define OSTREL_FFT_REQUIRE_LEVEL(level)                                  \
  do {                                                                   \
    if (auto ostrel_fft_missing = ::ostrel::fft::testkit::MissingLevel(level)) { \
      GTEST_SKIP() << *ostrel_fft_missing;                               \
    }                                                                    \
  } while (0)
