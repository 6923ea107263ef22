r8_add_bench(bench_frame_processing RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_processing.cpp LIBS r8_acquisition_thread)
