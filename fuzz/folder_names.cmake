r8_add_fuzzer(folder_names SOURCES ${CMAKE_CURRENT_LIST_DIR}/folder_names.cpp LIBS r8_folderpane_listing)
r8_fuzzer_cleans_up(folder_names)
