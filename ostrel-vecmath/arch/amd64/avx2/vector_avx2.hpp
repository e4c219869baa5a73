#pragma once
// The AVX2 vector routines behind the kernels of kernels.hpp. They are compiled for AVX2 in a
// translation unit of their own and must be called only when Supported(). They trust their
// caller for lengths (n > 0, every array at least n long) and for pos (0..63).
// Declarations only: nothing here may be compiled into baseline code.

#include <cstddef>
#include <cstdint>

namespace ostrel::vecmath::avx2::detail {

void addBlock(double* dst, const double* a, const double* b, std::size_t n);
void mulBlock(double* dst, const double* a, const double* b, std::size_t n);
void scaleBlock(double* dst, const double* src, std::size_t n, double scale);
void addMulBlock(double* dst, const double* a, const double* b, std::size_t n, double scale);
void mulAddBlock(double* dst, const double* a, const double* b, const double* c, std::size_t n);
void addScaledBlock(double* dst, const double* src, std::size_t n, double scale);
double maxAbs(const double* x, std::size_t n);
double sum(const double* x, std::size_t n);
double dotProduct(const double* a, const double* b, std::size_t n);
void magnitude(double* dst, const double* re, const double* im, std::size_t n);
void power(double* dst, const double* re, const double* im, std::size_t n);
int generateTPDF(double* dst, std::size_t n, double scale, std::uint32_t* field, int pos);
int addDitherTPDF(double* dst, std::size_t n, double scale, std::uint32_t* field, int pos);
void rotateDecayComplex(float* re, float* im, const float* cosW, const float* sinW,
                        const float* decay, std::size_t n);
void rotateDecayAccumulate(float* dst, float* re, float* im, const float* cosW,
                           const float* sinW, const float* decay, const float* gain,
                           std::size_t n);

}  // namespace ostrel::vecmath::avx2::detail
