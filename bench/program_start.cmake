# The bare Qt dialog the strength program's start is compared with, and the
# benchmark that starts both from a device image (the programs and libraries the
# image tool installs must be built first).
add_executable(bench_bare_dialog ${CMAKE_CURRENT_LIST_DIR}/bare_dialog.cpp)
target_link_libraries(bench_bare_dialog PRIVATE Qt6::Widgets)
r8_add_bench(bench_program_start RATIOS SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_start.cpp
              ${CMAKE_CURRENT_LIST_DIR}/support/BenchSpawn.cpp LIBS r8_testing)
target_compile_definitions(bench_program_start PRIVATE R8_BENCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           R8_BENCH_BUILD_DIR="${CMAKE_BINARY_DIR}" R8_BENCH_BARE_DIALOG="$<TARGET_FILE:bench_bare_dialog>")
add_dependencies(bench_program_start bench_bare_dialog R8Main R8X00Strength R8X00Flaw R8X00Crack KeyBoard FolderPane)
