# The programs' main dialogs in a target: each program's globals (the objects the
# program is built from) and resources.
function(r8_add_after_load_fuzzer name ui globals resources)
  if(NOT TARGET ${ui})
    return()
  endif()
  r8_add_fuzzer(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp LIBS ${globals} ${ui})
  target_compile_definitions(${name} PRIVATE R8_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  r8_add_resources(${name} ${resources})
  r8_fuzzer_cleans_up(${name})
endfunction()

r8_add_after_load_fuzzer(strength_after_load r8_strength_ui r8_strength_globals
                         ${CMAKE_SOURCE_DIR}/resources/R8X00Strength/resources.txt)
r8_add_after_load_fuzzer(flaw_after_load r8_flaw_ui r8_flaw_globals
                         ${CMAKE_SOURCE_DIR}/resources/R8X00Flaw/resources.txt)
r8_add_after_load_fuzzer(crack_after_load r8_crack_ui r8_crack_globals
                         ${CMAKE_SOURCE_DIR}/resources/R8X00Crack/resources.txt)
