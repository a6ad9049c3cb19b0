# The fuzz targets, name and source, for the libFuzzer build (CMakeLists.txt
# here) and for the normal build's replay of their regression inputs
# (Replay.cmake).
set(FYRNEL_FUZZ_TARGET_LIST
  point_file point_file/PointFileFuzz.cpp
  transfer_file transfer_file/TransferFileFuzz.cpp
  project_archive project_archive/ProjectArchiveFuzz.cpp
  face_archive face_archive/FaceArchiveFuzz.cpp
  project_json project_json/ProjectJsonFuzz.cpp
  list_json list_json/ListJsonFuzz.cpp
  default_json default_json/DefaultJsonFuzz.cpp
  preferences preferences/PreferencesFuzz.cpp
  picture picture/PictureFuzz.cpp
  pts_file pts_file/PtsFileFuzz.cpp
  make_args make_args/MakeArgsFuzz.cpp)

set(FYRNEL_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
if(NOT TARGET fyrnel_fuzz_support)
  add_library(fyrnel_fuzz_support STATIC ${FYRNEL_FUZZ_DIR}/FuzzSupport.cpp)
  target_include_directories(fyrnel_fuzz_support PUBLIC ${FYRNEL_FUZZ_DIR} ${CMAKE_SOURCE_DIR}/tests/unit)
  target_link_libraries(fyrnel_fuzz_support PUBLIC fyrnel_core PRIVATE fyrnel_warnings)
endif()

# The command-line tool's commands, for the target that runs `make`.
file(GLOB FYRNEL_FUZZ_CLI_SOURCES ${CMAKE_SOURCE_DIR}/src/cli/*.cpp)
list(REMOVE_ITEM FYRNEL_FUZZ_CLI_SOURCES ${CMAKE_SOURCE_DIR}/src/cli/main.cpp)

# Adds what a target `name` built as `exe` needs beyond its source.
function(fyrnel_fuzz_needs exe name)
  if(name STREQUAL "make_args")
    target_sources(${exe} PRIVATE ${FYRNEL_FUZZ_CLI_SOURCES})
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  endif()
endfunction()
