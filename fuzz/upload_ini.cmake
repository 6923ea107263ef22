r8_add_fuzzer(upload_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/upload_ini.cpp LIBS r8_folderpane_listing)
