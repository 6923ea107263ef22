r8_add_fuzzer(link_reads SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_reads.cpp LIBS r8_network)
