r8_add_fuzzer(collect_replies SOURCES ${CMAKE_CURRENT_LIST_DIR}/collect_replies.cpp ${CMAKE_CURRENT_LIST_DIR}/SinkPeer.cpp
              LIBS r8_network)
r8_fuzzer_cleans_up(collect_replies)
