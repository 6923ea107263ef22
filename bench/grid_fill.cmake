r8_add_bench(bench_grid_fill RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/grid_fill.cpp LIBS r8_grid r8_testing)
