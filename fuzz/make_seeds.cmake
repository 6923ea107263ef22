# The tool that writes the whole-point seeds of the data-file targets (not a
# fuzz target): make_fuzz_seeds <source>/fuzz/corpus. A test keeps the
# committed seeds whole components that the documents open.
if(TARGET r8_strength_data AND TARGET r8_flaw_data AND TARGET r8_crack_data)
  add_executable(make_fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/make_seeds.cpp)
  target_link_libraries(make_fuzz_seeds PRIVATE r8_strength_data r8_flaw_data r8_crack_data)
  add_test(NAME fuzz_seeds_are_current COMMAND make_fuzz_seeds --check ${CMAKE_SOURCE_DIR}/fuzz/corpus)
endif()
