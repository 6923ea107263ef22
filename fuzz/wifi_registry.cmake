if(TARGET r8_wifi)
  r8_add_fuzzer(wifi_registry SOURCES ${CMAKE_CURRENT_LIST_DIR}/wifi_registry.cpp LIBS r8_wifi)
  r8_fuzzer_cleans_up(wifi_registry)
endif()
