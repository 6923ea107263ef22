# The programs' main dialogs in a target: each program's globals and resources.
function(r8_add_after_load_fuzzer name ui globals resources)
  if(NOT TARGET ${ui})
    return()
  endif()
  r8_add_fuzzer(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${globals} LIBS ${ui})
  target_compile_definitions(${name} PRIVATE R8_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  r8_add_resources(${name} ${resources})
  r8_fuzzer_cleans_up(${name})
endfunction()

r8_add_after_load_fuzzer(strength_after_load r8_strength_ui ${CMAKE_SOURCE_DIR}/strength/ui/StrengthGlobals.cpp
                         ${CMAKE_SOURCE_DIR}/resources/R8X00Strength/resources.txt)
r8_add_after_load_fuzzer(flaw_after_load r8_flaw_ui ${CMAKE_SOURCE_DIR}/flaw/ui/FlawGlobals.cpp
                         ${CMAKE_SOURCE_DIR}/resources/R8X00Flaw/resources.txt)
r8_add_after_load_fuzzer(crack_after_load r8_crack_ui ${CMAKE_SOURCE_DIR}/crack/ui/CrackGlobals.cpp
                         ${CMAKE_SOURCE_DIR}/resources/R8X00Crack/resources.txt)
