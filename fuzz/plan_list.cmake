r8_add_fuzzer(plan_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/plan_list.cpp LIBS r8_network_screens)
