# The photographs the tests read, gathered under one folder of the build in
# the shape the tests expect (faces/london, faces/wild, nofaces): links to the
# repository's own copies, the London portraits being split between the ones
# the product's samples are made from (resources/photos) and the ones only the
# tests use (tests/data/photos/london, which also holds every template).
set(FYRNEL_DATA_DIR "${CMAKE_BINARY_DIR}/test-photos")
file(REMOVE_RECURSE "${FYRNEL_DATA_DIR}")
file(MAKE_DIRECTORY "${FYRNEL_DATA_DIR}/faces/london" "${FYRNEL_DATA_DIR}/faces/wild" "${FYRNEL_DATA_DIR}/nofaces")
set(_photos "${CMAKE_SOURCE_DIR}/tests/data/photos")
file(GLOB _london ${CMAKE_SOURCE_DIR}/resources/photos/gallery/*.jpg ${CMAKE_SOURCE_DIR}/resources/photos/sample-project/*.jpg
     ${_photos}/london/*.jpg ${_photos}/london/*.tem)
file(GLOB _wild ${_photos}/wild/*.jpg)
file(GLOB _nofaces ${_photos}/nofaces/*.jpg)
foreach(kind london wild nofaces)
  set(_dest "${FYRNEL_DATA_DIR}/faces/${kind}")
  if(kind STREQUAL "nofaces")
    set(_dest "${FYRNEL_DATA_DIR}/nofaces")
  endif()
  foreach(file ${_${kind}})
    get_filename_component(_name "${file}" NAME)
    file(CREATE_LINK "${file}" "${_dest}/${_name}" SYMBOLIC)
  endforeach()
endforeach()

# Benchmarks use the full photo set beside the checkout when it is there, the
# repository's copies (smaller) otherwise.
set(FYRNEL_SHARED_DATA_DIR "${CMAKE_SOURCE_DIR}/../shared/data" CACHE PATH "Optional full photo set for benchmarks")
get_filename_component(FYRNEL_SHARED_DATA_DIR "${FYRNEL_SHARED_DATA_DIR}" ABSOLUTE)
if(IS_DIRECTORY "${FYRNEL_SHARED_DATA_DIR}/faces/london")
  set(FYRNEL_BENCH_DATA_DIR "${FYRNEL_SHARED_DATA_DIR}")
  message(STATUS "Benchmarks read the photo set in ${FYRNEL_SHARED_DATA_DIR}")
else()
  set(FYRNEL_BENCH_DATA_DIR "${FYRNEL_DATA_DIR}")
  message(STATUS "No photo set in ${FYRNEL_SHARED_DATA_DIR}: benchmarks read the repository's test photographs")
endif()
