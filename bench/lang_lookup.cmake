r8_add_bench(bench_lang_lookup RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/lang_lookup.cpp LIBS r8_framework r8_testing)
