# cmake -DROOT=<source folder> -P tools/check-include-order.cmake
#
# Includes run one way: platform, base, records, acquisition (with the matrix
# and the device-access library beside it), then the framework and the
# programs. A file of one of the lower folders that includes a header of a
# folder above it is listed with that include, and the check fails.
# Includes are rooted at the repository ("records/SonicFile.h"), so the first
# part of an include's path names the folder; a path that names none of the
# repository's top-level folders (a system or outside header) is not ours to
# order. A path with ".." in it is refused, as nothing can tell where it goes.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "check-include-order: ROOT must name the source folder")
endif()

# Each lower folder and the folders its files may include.
set(allowed_platform    platform)
set(allowed_base        platform base)
set(allowed_matrix      platform base matrix)
set(allowed_devaccess   platform base devaccess)
set(allowed_records     platform base records)
set(allowed_acquisition platform base matrix devaccess records acquisition)
set(lower_folders platform base matrix devaccess records acquisition)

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
set(findings 0)
foreach(folder IN LISTS lower_folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" LIST_DIRECTORIES false
       "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.c"
       "${ROOT}/${folder}/*.cc" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.inc")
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
      message("${source}: includes ${path}, above ${folder}/")
      math(EXPR findings "${findings} + 1")
    endforeach()
  endforeach()
endforeach()

if(findings GREATER 0)
  message(FATAL_ERROR "check-include-order: ${findings} include(s) against the folder order")
endif()
string(REPLACE ";" ", " checked "${lower_folders}")
message("check-include-order: every include of ${checked} runs downward")
