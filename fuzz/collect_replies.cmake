# The host's socket headers and the layer's WinSock declarations (the same names)
# cannot meet in one unit of a unity build: the peer on the host's sockets stays apart.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/SinkPeer.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
r8_add_fuzzer(collect_replies SOURCES ${CMAKE_CURRENT_LIST_DIR}/collect_replies.cpp ${CMAKE_CURRENT_LIST_DIR}/SinkPeer.cpp
              LIBS r8_network)
r8_fuzzer_cleans_up(collect_replies)
