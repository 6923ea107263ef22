# The UI thread's cost per frame of the flaw program's main screen while it
# samples, against a minimal Qt program's frame on the same platform
# (bench_minimal_frame, started by it); run by hand, never by the tests.
add_executable(bench_minimal_frame ${CMAKE_CURRENT_LIST_DIR}/minimal_frame.cpp)
target_link_libraries(bench_minimal_frame PRIVATE Qt6::Widgets Threads::Threads)
add_executable(bench_main_screen_frame ${CMAKE_CURRENT_LIST_DIR}/main_screen_frame.cpp
               ${CMAKE_SOURCE_DIR}/flaw/ui/FlawGlobals.cpp ${CMAKE_CURRENT_LIST_DIR}/support/BenchSpawn.cpp)
target_link_libraries(bench_main_screen_frame PRIVATE r8_flaw_ui r8_testing r8_testing_bench)
r8_library_host(bench_main_screen_frame)
r8_folderpane_host(bench_main_screen_frame)
r8_add_resources(bench_main_screen_frame ${CMAKE_SOURCE_DIR}/resources/R8X00Flaw/resources.txt)
add_dependencies(bench_main_screen_frame bench_minimal_frame)
