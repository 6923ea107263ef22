r8_add_fuzzer(gbk_decoder SOURCES ${CMAKE_CURRENT_LIST_DIR}/gbk_decoder.cpp LIBS r8_base)
