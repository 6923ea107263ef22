r8_add_fuzzer(battery_thresholds SOURCES ${CMAKE_CURRENT_LIST_DIR}/battery_thresholds.cpp LIBS r8_framework)
