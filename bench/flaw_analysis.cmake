r8_add_bench(bench_flaw_analysis RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/flaw_analysis.cpp LIBS r8_flaw_data)
