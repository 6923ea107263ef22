r8_add_fuzzer(string_format SOURCES ${CMAKE_CURRENT_LIST_DIR}/string_format.cpp LIBS r8_base)
