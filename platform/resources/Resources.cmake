# r8_add_resources(<target> <script> [FUNCTION <name>] [LAYER])
#
# Compiles a module's resource script (see ResourceScript.h) and every file it
# names into <target>. The files are embedded unchanged with the assembler's
# .incbin, under hidden symbols, so a program and the libraries it loads each
# keep their own. Without FUNCTION a static object registers the resources under
# the module that holds <target>'s code when it loads (for programs and shared
# libraries, whose object files are always linked); with FUNCTION the generated
# `void <name>()` registers them when called (for static libraries), under the
# layer's own module with LAYER.
function(r8_add_resources target script)
  cmake_parse_arguments(R "LAYER" "FUNCTION" "" ${ARGN})
  get_filename_component(script_abs "${script}" ABSOLUTE)
  get_filename_component(dir "${script_abs}" DIRECTORY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script_abs}")

  string(MAKE_C_IDENTIFIER "${target}" tag)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
  set(depends "${script_abs}")

  set(asm "")
  set(decls "")
  set(table "")
  macro(r8_embed symbol path)
    string(APPEND asm
      "__asm__(\".section .rodata\\n.balign 16\\n.globl ${symbol}_begin\\n.hidden ${symbol}_begin\\n"
      "${symbol}_begin:\\n.incbin \\\"${path}\\\"\\n.globl ${symbol}_end\\n.hidden ${symbol}_end\\n"
      "${symbol}_end:\\n.byte 0\\n.previous\\n\");\n")
    string(APPEND decls
      "extern \"C\" const unsigned char ${symbol}_begin[];\nextern \"C\" const unsigned char ${symbol}_end[];\n")
  endmacro()

  r8_embed(r8res_${tag}_script "${script_abs}")
  file(STRINGS "${script_abs}" lines REGEX "^[ \t]*(BITMAP|ICON|DATA)[ \t]")
  set(index 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "\"([^\"]+)\"[ \t\r]*$")
      set(name "${CMAKE_MATCH_1}")
      if(NOT EXISTS "${dir}/${name}")
        message(FATAL_ERROR "${script_abs}: ${name} does not exist")
      endif()
      r8_embed(r8res_${tag}_${index} "${dir}/${name}")
      string(APPEND table "    {\"${name}\", r8res_${tag}_${index}_begin, r8res_${tag}_${index}_end},\n")
      list(APPEND depends "${dir}/${name}")
      math(EXPR index "${index} + 1")
    endif()
  endforeach()

  set(register "platform::res::RegisterEmbedded(&kAnchor, ")
  if(R_LAYER)
    set(register "platform::res::RegisterEmbeddedAs(platform::res::LayerModule(), ")
  endif()
  string(APPEND register
    "reinterpret_cast<const char*>(r8res_${tag}_script_begin), "
    "reinterpret_cast<const char*>(r8res_${tag}_script_end), kFiles, sizeof(kFiles) / sizeof(kFiles[0]) - 1);")

  set(body "// Generated from ${script_abs}; do not edit.\n#include \"platform/resources/ResourceModule.h\"\n\n")
  string(APPEND body "${asm}\n${decls}\nnamespace {\nconst char kAnchor = 0;\n")
  string(APPEND body "const platform::res::EmbeddedFile kFiles[] = {\n${table}    {nullptr, nullptr, nullptr}};\n")
  if(R_FUNCTION)
    string(APPEND body "}  // namespace\n\nvoid ${R_FUNCTION}()\n{\n    (void)kAnchor;\n    ${register}\n}\n")
  else()
    string(APPEND body "struct Registration {\n    Registration() { ${register} }\n};\n")
    string(APPEND body "const Registration kRegistration;\n}  // namespace\n")
  endif()
  file(CONFIGURE OUTPUT "${out}" CONTENT "${body}" @ONLY)
  # The table is data: it takes no precompiled header of the target it joins.
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${depends}" SKIP_PRECOMPILE_HEADERS ON)
  target_sources(${target} PRIVATE "${out}")
endfunction()
