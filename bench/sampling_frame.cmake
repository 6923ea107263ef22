# The UI thread's cost per sampling frame of each testing program against a
# reference build's; run by hand, never by the tests. The programs and
# libraries must be built first. Counted in instructions with valgrind's
# callgrind where it is installed and the programs run natively; under qemu's
# emulator by a plugin of it (a host library, support/EmulatedCount.c, built with
# the host's C compiler); otherwise the UI thread's processor time.
add_executable(bench_sampling_frame ${CMAKE_CURRENT_LIST_DIR}/sampling_frame.cpp
               ${CMAKE_CURRENT_LIST_DIR}/support/ProcessCpu.cpp ${CMAKE_CURRENT_LIST_DIR}/support/SamplingPrograms.cpp
               ${CMAKE_CURRENT_LIST_DIR}/support/BenchSpawn.cpp)
target_link_libraries(bench_sampling_frame PRIVATE r8_testing r8_testing_bench)
target_compile_definitions(bench_sampling_frame PRIVATE R8_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           R8_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}")
find_program(R8_VALGRIND valgrind)
find_program(R8_CALLGRIND_CONTROL callgrind_control)
if(R8_VALGRIND AND R8_CALLGRIND_CONTROL AND NOT CMAKE_CROSSCOMPILING)
  target_compile_definitions(bench_sampling_frame PRIVATE R8_BENCH_VALGRIND="${R8_VALGRIND}"
                             R8_BENCH_CALLGRIND_CONTROL="${R8_CALLGRIND_CONTROL}")
endif()
add_dependencies(bench_sampling_frame R8X00Strength R8X00Flaw R8X00Crack KeyBoard FolderPane QVXDll)
get_filename_component(r8_emulator_name "${CMAKE_CROSSCOMPILING_EMULATOR}" NAME)
find_program(R8_HOST_CC NAMES cc gcc clang)
if(CMAKE_CROSSCOMPILING AND r8_emulator_name MATCHES "^qemu-" AND R8_HOST_CC)
  set(r8_emulated_count ${CMAKE_CURRENT_BINARY_DIR}/libr8_emulated_count.so)
  add_custom_command(OUTPUT ${r8_emulated_count}
                     COMMAND ${R8_HOST_CC} -shared -fPIC -O2 -Wall -o ${r8_emulated_count}
                             ${CMAKE_CURRENT_LIST_DIR}/support/EmulatedCount.c
                     DEPENDS ${CMAKE_CURRENT_LIST_DIR}/support/EmulatedCount.c
                     COMMENT "Building the emulator's instruction count for the host")
  add_custom_target(r8_emulated_count DEPENDS ${r8_emulated_count})
  add_dependencies(bench_sampling_frame r8_emulated_count)
  target_compile_definitions(bench_sampling_frame PRIVATE R8_BENCH_EMULATED_COUNT="${r8_emulated_count}")
endif()
