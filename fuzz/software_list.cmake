r8_add_fuzzer(software_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/software_list.cpp LIBS r8_launcher)
