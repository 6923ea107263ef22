if(TARGET r8_strength_data)
  r8_add_fuzzer(qsw_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/qsw_reader.cpp LIBS r8_strength_data)
endif()
