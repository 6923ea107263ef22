r8_add_fuzzer(server_frames SOURCES ${CMAKE_CURRENT_LIST_DIR}/server_frames.cpp LIBS r8_network)
