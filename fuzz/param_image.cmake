if(TARGET r8_strength_data)
  r8_add_fuzzer(param_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_image.cpp LIBS r8_strength_data)
endif()
