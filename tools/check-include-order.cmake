# cmake -DROOT=<source folder> -P tools/check-include-order.cmake
#
# Includes run one way: platform, base, records, acquisition (with the matrix
# and the device-access library beside it), the soft keyboard, the framework,
# the upload code, then the programs, which include nothing of each other. A
# file that includes a header of a folder it may not include is listed with
# that include, and the check fails; so is a folder of sources that has no
# place in the order (tests, benches, fuzz targets and tools may include all).
# Includes are rooted at the repository ("records/SonicFile.h"), so the first
# part of an include's path names the folder; a path that names none of the
# repository's top-level folders (a system or outside header) is not ours to
# order. A path with ".." in it is refused, as nothing can tell where it goes.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "check-include-order: ROOT must name the source folder")
endif()

# Each folder and the folders its files may include.
set(allowed_platform    platform)
set(allowed_base        platform base)
set(allowed_matrix      platform base matrix)
set(allowed_devaccess   platform base devaccess)
set(allowed_records     platform base records)
set(allowed_acquisition platform base matrix devaccess records acquisition)
set(allowed_keyboard    platform base keyboard)
set(below_programs      platform base matrix devaccess records acquisition keyboard framework)
set(allowed_framework   ${below_programs})
list(APPEND below_programs network)
set(allowed_network     ${below_programs})
set(allowed_launcher    ${below_programs} launcher)
set(allowed_strength    ${below_programs} strength)
set(allowed_flaw        ${below_programs} flaw)
set(allowed_crack       ${below_programs} crack)
set(ordered_folders platform base matrix devaccess records acquisition keyboard framework network
                    launcher strength flaw crack)
# What sits beside the system's code and may include any of it.
set(unordered_folders tests bench fuzz tools cmake docs)

# The repository's own top-level folders: what an include can name.
file(GLOB entries RELATIVE "${ROOT}" "${ROOT}/*")
set(own_folders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${ROOT}/${entry}" AND NOT entry MATCHES "^\\.")
    list(APPEND own_folders "${entry}")
  endif()
endforeach()

# Read whole: a file split into lines would become a list, which semicolons and
# brackets in the code take apart or join.
set(include_line "\n[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"\n]*)[>\"]")
set(source_globs *.h *.hpp *.c *.cc *.cpp *.inc)
set(findings 0)

# A new folder of sources is given its place in the order before it is built.
foreach(folder IN LISTS own_folders)
  if(folder IN_LIST ordered_folders OR folder IN_LIST unordered_folders OR folder MATCHES "^build")
    continue()
  endif()
  list(TRANSFORM source_globs PREPEND "${ROOT}/${folder}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" LIST_DIRECTORIES false ${globs})
  if(sources)
    message("${folder}/: has sources but no place in the include order")
    math(EXPR findings "${findings} + 1")
  endif()
endforeach()

foreach(folder IN LISTS ordered_folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  list(TRANSFORM source_globs PREPEND "${ROOT}/${folder}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" LIST_DIRECTORIES false ${globs})
  foreach(source IN LISTS sources)
    file(READ "${ROOT}/${source}" content)
    string(REGEX MATCHALL "${include_line}" includes "\n${content}")
    foreach(include IN LISTS includes)
      string(REGEX MATCH "${include_line}" include "${include}")
      set(path "${CMAKE_MATCH_1}")
      if(path MATCHES "(^|/)\\.\\.(/|$)")
        message("${source}: includes ${path}, a path out of its folder")
        math(EXPR findings "${findings} + 1")
        continue()
      endif()
      if(NOT path MATCHES "^([^/]+)/")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      if(NOT target IN_LIST own_folders OR target IN_LIST allowed_${folder})
        continue()
      endif()
      message("${source}: includes ${path}, not below ${folder}/")
      math(EXPR findings "${findings} + 1")
    endforeach()
  endforeach()
endforeach()

if(findings GREATER 0)
  message(FATAL_ERROR "check-include-order: ${findings} include(s) or folder(s) against the folder order")
endif()
string(REPLACE ";" ", " checked "${ordered_folders}")
message("check-include-order: every include of ${checked} runs downward")
