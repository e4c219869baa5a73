#pragma once
// The table by which a baseline kernel entry reaches the vector routines of one instruction-set
// unit. Types only: a unit built for a wider instruction set includes this and shares no code.
//
// The routines trust their caller: n > 0, every array at least n long, pos in 0..63.

#include <cstddef>
#include <cstdint>

namespace ostrel::vecmath::registry {

struct VectorRoutines {
  void (*addBlock)(double* dst, const double* a, const double* b, std::size_t n);
  void (*mulBlock)(double* dst, const double* a, const double* b, std::size_t n);
  void (*scaleBlock)(double* dst, const double* src, std::size_t n, double scale);
  void (*addMulBlock)(double* dst, const double* a, const double* b, std::size_t n,
                      double scale);
  void (*mulAddBlock)(double* dst, const double* a, const double* b, const double* c,
                      std::size_t n);
  void (*addScaledBlock)(double* dst, const double* src, std::size_t n, double scale);
  double (*maxAbs)(const double* x, std::size_t n);
  double (*sum)(const double* x, std::size_t n);
  double (*dotProduct)(const double* a, const double* b, std::size_t n);
  void (*magnitude)(double* dst, const double* re, const double* im, std::size_t n);
  void (*power)(double* dst, const double* re, const double* im, std::size_t n);
  int (*generateTPDF)(double* dst, std::size_t n, double scale, std::uint32_t* field, int pos);
  int (*addDitherTPDF)(double* dst, std::size_t n, double scale, std::uint32_t* field, int pos);
  void (*rotateDecayComplex)(float* re, float* im, const float* cosW, const float* sinW,
                             const float* decay, std::size_t n);
  void (*rotateDecayAccumulate)(float* dst, float* re, float* im, const float* cosW,
                                const float* sinW, const float* decay, const float* gain,
                                std::size_t n);
};

}  // namespace ostrel::vecmath::registry
