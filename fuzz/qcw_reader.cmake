if(TARGET r8_crack_data)
  r8_add_fuzzer(qcw_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/qcw_reader.cpp LIBS r8_crack_data)
endif()
