# r8_library_host(<target>)
#
# A program that loads the KeyBoard library lends it the layer: the library is
# built without its own copy of platform/ (one window table, one handle table,
# one module-state table per process) and binds to the program's at load time.
# So the program exports its symbols, and its link pulls every object of the
# layer the library calls, not only those the program calls itself: the
# library's undefined symbols, listed after it is built, go to the program's
# link as EXTERN entries of a linker script.
include_guard(GLOBAL)

function(r8_library_host target)
  set(imports ${CMAKE_BINARY_DIR}/keyboard/KeyBoard.imports.ld)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${target} KeyBoard_imports)
  target_link_options(${target} PRIVATE ${imports})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${imports})
endfunction()
