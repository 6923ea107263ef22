r8_add_fuzzer(lang_lookup SOURCES ${CMAKE_CURRENT_LIST_DIR}/lang_lookup.cpp LIBS r8_framework)

# The programs' language files as they ship are seeds, made again whenever one
# changes: the selector "W" (message 87 among the look-ups), then the file.
file(GLOB lang_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*/lang_*.ini)
set(lang_seeds)
foreach(lang IN LISTS lang_files)
  get_filename_component(program_folder ${lang} DIRECTORY)
  get_filename_component(program ${program_folder} NAME)
  get_filename_component(name ${lang} NAME_WE)
  set(seed ${CMAKE_CURRENT_BINARY_DIR}/corpus/lang_lookup/${program}-${name})
  add_custom_command(OUTPUT ${seed}
    COMMAND sh -c "mkdir -p \"$(dirname \"$1\")\" && printf W >\"$1\" && cat \"$2\" >>\"$1\"" sh ${seed} ${lang}
    DEPENDS ${lang}
    VERBATIM)
  list(APPEND lang_seeds ${seed})
endforeach()
add_custom_target(lang_lookup_seeds ALL DEPENDS ${lang_seeds})
