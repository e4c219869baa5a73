#pragma once
// The failures every vector-math kernel form raises, so that all forms fail alike.

namespace ostrel::vecmath::registry {

// Throws std::length_error("vecmath: slice length mismatch").
[[noreturn]] void PanicLengthMismatch();

// Throws std::out_of_range, as indexing the 64-word dither field at pos does.
[[noreturn]] void PanicDitherPos(int pos);

// The dither kernels' test of the caller's pos, made before the first element is touched.
inline void CheckDitherPos(int pos) {
  if (pos < 0 || pos > 63) PanicDitherPos(pos);
}

}  // namespace ostrel::vecmath::registry
