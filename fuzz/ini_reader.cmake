r8_add_fuzzer(ini_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/ini_reader.cpp LIBS r8_framework)
