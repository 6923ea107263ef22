# Seeds of the parameter block targets (param_image, flaw_params,
# crack_param_image): every two numbers of a block at every pair of their rows'
# edges, made again whenever a block or the table of rows changes.
if(TARGET r8_strength_data AND TARGET r8_flaw_data AND TARGET r8_crack_data)
  add_executable(make_param_seeds ${CMAKE_CURRENT_LIST_DIR}/make_param_seeds.cpp)
  target_link_libraries(make_param_seeds PRIVATE r8_strength_data r8_flaw_data r8_crack_data)
  set(param_seeds_stamp ${CMAKE_CURRENT_BINARY_DIR}/corpus/param_seeds.stamp)
  add_custom_command(OUTPUT ${param_seeds_stamp}
    COMMAND make_param_seeds ${CMAKE_CURRENT_BINARY_DIR}/corpus
    COMMAND ${CMAKE_COMMAND} -E touch ${param_seeds_stamp}
    DEPENDS make_param_seeds ${CMAKE_SOURCE_DIR}/tests/support/BlockRowTables.h
    VERBATIM)
  add_custom_target(param_seeds ALL DEPENDS ${param_seeds_stamp})
endif()
