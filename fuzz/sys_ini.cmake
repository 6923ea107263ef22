r8_add_fuzzer(sys_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/sys_ini.cpp LIBS r8_framework)
r8_fuzzer_cleans_up(sys_ini)
