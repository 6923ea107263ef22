r8_add_bench(bench_message_roundtrip RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_roundtrip.cpp LIBS r8_testing)
