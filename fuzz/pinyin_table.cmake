if(TARGET r8_keyboard_pinyin)
  r8_add_fuzzer(pinyin_table SOURCES ${CMAKE_CURRENT_LIST_DIR}/pinyin_table.cpp LIBS r8_keyboard_pinyin)
endif()
