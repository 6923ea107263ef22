if(TARGET r8_strength_data)
  r8_add_fuzzer(qsw_recalc SOURCES ${CMAKE_CURRENT_LIST_DIR}/qsw_recalc.cpp LIBS r8_strength_data)
endif()
