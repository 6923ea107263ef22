# Needs the tests' collection server (built with the tests).
if(TARGET r8_collect_server)
  # The sink on the host's sockets and the WinSock declarations cannot meet in one unit.
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/support/LoopbackSink.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  r8_add_bench(bench_upload_loopback RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/upload_loopback.cpp
                                                  ${CMAKE_CURRENT_LIST_DIR}/support/LoopbackSink.cpp
               LIBS r8_network r8_collect_server)
endif()
