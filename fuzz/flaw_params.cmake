if(TARGET r8_flaw_data)
  r8_add_fuzzer(flaw_params SOURCES ${CMAKE_CURRENT_LIST_DIR}/flaw_params.cpp LIBS r8_flaw_data)
endif()
