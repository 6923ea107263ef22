r8_add_fuzzer(gdi_dib SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_dib.cpp LIBS r8_gdi)
