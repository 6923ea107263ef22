# The status strip's once-a-second questions to the simulated wireless service.
r8_add_bench(bench_status_strip RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_strip.cpp
             ${CMAKE_SOURCE_DIR}/network/wifi/NetManager.cpp LIBS r8_testing_bench r8_devices r8_files r8_system)
