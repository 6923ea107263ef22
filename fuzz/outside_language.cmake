if(TARGET r8_outside_ini)
  r8_add_fuzzer(outside_language SOURCES ${CMAKE_CURRENT_LIST_DIR}/outside_language.cpp LIBS r8_outside_ini)
endif()
