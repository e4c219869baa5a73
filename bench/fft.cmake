# The FFT library's transforms against FFTW (the comparison only: FFTW is linked into this
# program and nothing else).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TC_FFTW IMPORTED_TARGET fftw3 fftw3f)
endif()
if(TC_FFTW_FOUND)
  tc_bench(fft SOURCES ${PROJECT_SOURCE_DIR}/bench/fft.cpp
    DEPS ostrel_fft_init ostrel_fft_internal_kernels ostrel_fft_internal_memory PkgConfig::TC_FFTW)
elseif(TC_BUILD_BENCH)
  message(STATUS "fftw3/fftw3f not found: the fft benchmark is not built (tools/deps.sh)")
endif()
