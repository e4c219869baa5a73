tc_bench(vecmath SOURCES ${PROJECT_SOURCE_DIR}/bench/vecmath.cpp
  DEPS ostrel_vecmath_arch_generic ostrel_vecmath_arch_amd64_sse2 ostrel_vecmath_arch_amd64_avx2)
