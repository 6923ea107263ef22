if(TARGET r8_flaw_data)
  r8_add_fuzzer(qfw_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/qfw_reader.cpp LIBS r8_flaw_data)
endif()
