# The share of a core of each testing program while it samples, over a minute;
# run by hand (it takes more than a minute), never by the tests. The programs and
# libraries must be built first.
add_executable(bench_sampling_cpu ${CMAKE_CURRENT_LIST_DIR}/sampling_cpu.cpp ${CMAKE_CURRENT_LIST_DIR}/support/ProcessCpu.cpp
               ${CMAKE_CURRENT_LIST_DIR}/support/SamplingPrograms.cpp ${CMAKE_CURRENT_LIST_DIR}/support/BenchSpawn.cpp)
target_link_libraries(bench_sampling_cpu PRIVATE r8_testing)
target_compile_definitions(bench_sampling_cpu PRIVATE R8_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           R8_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(bench_sampling_cpu R8X00Strength R8X00Flaw R8X00Crack KeyBoard FolderPane QVXDll)
