r8_add_bench(bench_codepage RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/codepage.cpp LIBS r8_base)
