if(TARGET r8_strength_data)
  r8_add_fuzzer(curve_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/curve_reader.cpp LIBS r8_strength_data)
endif()
