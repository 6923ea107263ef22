r8_add_fuzzer(wide_line_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/wide_line_reader.cpp LIBS r8_files)
r8_fuzzer_cleans_up(wide_line_reader)
