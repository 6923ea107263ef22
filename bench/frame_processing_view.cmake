r8_add_bench(bench_frame_processing_view RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_processing_view.cpp
             LIBS r8_strength_sample r8_acquisition_thread r8_framework r8_testing)
