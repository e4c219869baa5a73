tc_bench(fft_simd SOURCES ${PROJECT_SOURCE_DIR}/bench/fft_simd.cpp
  DEPS ostrel_fft_internal_kernels ostrel_fft_internal_asm_amd64 ostrel_fft_internal_math)
