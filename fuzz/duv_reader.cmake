if(TARGET r8_strength_data)
  r8_add_fuzzer(duv_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/duv_reader.cpp LIBS r8_strength_data)
endif()
