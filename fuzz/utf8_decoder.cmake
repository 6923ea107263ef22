r8_add_fuzzer(utf8_decoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/utf8_decoder.cpp LIBS r8_base)
