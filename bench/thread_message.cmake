r8_add_bench(bench_thread_message RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/thread_message.cpp LIBS r8_threads)
