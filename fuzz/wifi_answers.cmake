if(TARGET r8_wifi)
  r8_add_fuzzer(wifi_answers SOURCES ${CMAKE_CURRENT_LIST_DIR}/wifi_answers.cpp LIBS r8_wifi)
endif()
