r8_add_bench(bench_gdi_drawing SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_drawing.cpp LIBS r8_gdi)
