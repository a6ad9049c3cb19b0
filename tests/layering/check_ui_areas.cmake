# Checks the #include lines of the application's areas against the table of
# allowed uses (src/ui/Areas.cmake): an area may include itself, the core and
# the areas it is allowed to use, never an area above it.
#
#   cmake -DUI_DIR=<src/ui or a tree laid out like it> -DTABLE=<Areas.cmake> -P check_ui_areas.cmake
#
# Prints every include that runs against the table (file, line, what it
# includes) and fails when there is one; also fails on an area folder the
# table does not place.
cmake_minimum_required(VERSION 3.20)
if(NOT UI_DIR OR NOT TABLE)
  message(FATAL_ERROR "UI_DIR and TABLE are required")
endif()
include(${TABLE})
get_filename_component(UI_DIR "${UI_DIR}" ABSOLUTE)

set(problems "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${UI_DIR} ${UI_DIR}/*)
foreach(folder ${folders})
  if(IS_DIRECTORY ${UI_DIR}/${folder} AND NOT folder IN_LIST FYRNEL_UI_AREAS)
    string(APPEND problems "${folder}/: an area that Areas.cmake does not place\n")
  endif()
endforeach()

foreach(area ${FYRNEL_UI_AREAS})
  file(GLOB_RECURSE files ${UI_DIR}/${area}/*.h ${UI_DIR}/${area}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    file(RELATIVE_PATH shown ${UI_DIR} ${file})
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*$" "\\1" used "${line}")
      if(used STREQUAL area OR NOT used IN_LIST FYRNEL_UI_AREAS)
        continue()  # the area itself, or the core
      endif()
      if(NOT used IN_LIST FYRNEL_UI_USES_${area})
        string(STRIP "${line}" line)
        string(APPEND problems "${shown}: ${line}: ${area} may not use ${used} (it may use: ${FYRNEL_UI_USES_${area}})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(NOTICE "${problems}")
  message(FATAL_ERROR "Includes against the areas' order (listed above)")
endif()
message(STATUS "The areas' includes follow their order")
