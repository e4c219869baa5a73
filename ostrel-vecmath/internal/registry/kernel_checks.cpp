/*
 * Raises the shared kernel failures out of line, so the inline tests in the header carry no
 * exception or formatting code.
 */
#include "ostrel-vecmath/internal/registry/kernel_checks.hpp"

#include <stdexcept>

#include "support/format.hpp"

namespace ostrel::vecmath::registry {

void PanicLengthMismatch() { throw std::length_error("vecmath: slice length mismatch"); }

void PanicDitherPos(int pos) {
  throw std::out_of_range(support::Sprintf("index out of range [%d] with length 64", pos));
}

}  // namespace ostrel::vecmath::registry
