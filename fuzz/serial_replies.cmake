if(TARGET r8_launcher)
  r8_add_fuzzer(serial_replies SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_replies.cpp LIBS r8_launcher)
endif()
