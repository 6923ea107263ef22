r8_add_fuzzer(registry SOURCES ${CMAKE_CURRENT_LIST_DIR}/registry.cpp LIBS r8_system)
