r8_add_bench(bench_cepath_resolve RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/cepath_resolve.cpp LIBS r8_files)
