r8_add_fuzzer(lang_lookup SOURCES ${CMAKE_CURRENT_LIST_DIR}/lang_lookup.cpp LIBS r8_framework)
