if(TARGET r8_keyboard)
  r8_add_fuzzer(keypad_input SOURCES ${CMAKE_CURRENT_LIST_DIR}/keypad_input.cpp LIBS r8_keyboard)
  r8_add_resources(keypad_input ${CMAKE_SOURCE_DIR}/resources/KeyBoard/resources.txt)
endif()
