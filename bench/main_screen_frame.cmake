# The UI thread's cost per frame of the flaw program's main screen while it
# samples, against the waveform view drawn alone; run by hand, never by the tests.
add_executable(bench_main_screen_frame ${CMAKE_CURRENT_LIST_DIR}/main_screen_frame.cpp
               ${CMAKE_SOURCE_DIR}/flaw/ui/FlawGlobals.cpp)
target_link_libraries(bench_main_screen_frame PRIVATE r8_flaw_ui r8_testing r8_testing_bench)
r8_add_resources(bench_main_screen_frame ${CMAKE_SOURCE_DIR}/resources/R8X00Flaw/resources.txt)
r8_library_host(bench_main_screen_frame)
r8_folderpane_host(bench_main_screen_frame)
