if(TARGET r8_crack_data)
  r8_add_fuzzer(crack_param_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/crack_param_image.cpp LIBS r8_crack_data)
endif()
