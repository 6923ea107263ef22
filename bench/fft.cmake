pkg_check_modules(FFTW IMPORTED_TARGET fftw3f)
if(FFTW_FOUND)
  r8_add_bench(bench_fft RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/fft.cpp LIBS r8_acquisition PkgConfig::FFTW)
endif()
