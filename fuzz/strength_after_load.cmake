# The strength program's main dialog in the target: its globals and resources.
if(TARGET r8_strength_ui)
  r8_add_fuzzer(strength_after_load
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/strength_after_load.cpp ${CMAKE_SOURCE_DIR}/strength/ui/StrengthGlobals.cpp
    LIBS r8_strength_ui)
  target_compile_definitions(strength_after_load PRIVATE R8_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  r8_add_resources(strength_after_load ${CMAKE_SOURCE_DIR}/resources/R8X00Strength/resources.txt)
  r8_fuzzer_cleans_up(strength_after_load)
endif()
