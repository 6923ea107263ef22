r8_add_fuzzer(profile_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/profile_reader.cpp LIBS r8_launcher)
