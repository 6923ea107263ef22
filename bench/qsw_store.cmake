if(TARGET r8_strength_data)
  r8_add_bench(bench_qsw_store RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/qsw_store.cpp LIBS r8_strength_data)
endif()
