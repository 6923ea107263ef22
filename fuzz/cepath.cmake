r8_add_fuzzer(cepath SOURCES ${CMAKE_CURRENT_LIST_DIR}/cepath.cpp LIBS r8_files)
r8_fuzzer_cleans_up(cepath)
