r8_add_fuzzer(sys_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/sys_ini.cpp LIBS r8_framework)
r8_fuzzer_cleans_up(sys_ini)

# Seeds of what each program writes on a fresh image, made again at every build
# of the settings' code or of the image tool.
add_executable(make_sys_ini_seeds ${CMAKE_CURRENT_LIST_DIR}/make_sys_ini_seeds.cpp)
target_link_libraries(make_sys_ini_seeds PRIVATE r8_framework)
set(sys_ini_seeds)
foreach(program R8Main R8X00Strength R8X00Flaw R8X00Crack)
  list(APPEND sys_ini_seeds ${CMAKE_CURRENT_BINARY_DIR}/corpus/sys_ini/${program}-fresh)
endforeach()
add_custom_command(OUTPUT ${sys_ini_seeds}
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/make_sys_ini_seeds.sh $<TARGET_FILE:make_sys_ini_seeds>
          ${CMAKE_SOURCE_DIR}/tools/make-image ${CMAKE_CURRENT_BINARY_DIR}/corpus/sys_ini
  DEPENDS make_sys_ini_seeds ${CMAKE_CURRENT_LIST_DIR}/make_sys_ini_seeds.sh ${CMAKE_SOURCE_DIR}/tools/make-image
          ${CMAKE_SOURCE_DIR}/tools/make-curves.py
  VERBATIM)
add_custom_target(sys_ini_seeds ALL DEPENDS ${sys_ini_seeds})
