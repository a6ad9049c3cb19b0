# The reference face and the built-in sample gallery.
#
# default.pt is our own data file (made by tools/faces/fyrnel-default-face)
# and is copied as it is. Gallery.bundle and default.json are generated from
# the sample photographs by tools/faces/fyrnel-sample-gallery. They are made
# again when the photographs or the tool's sources change; changes elsewhere
# in the core do not redo them (rebuild the target fyrnel_sample_gallery
# after deleting its stamp file to force it).
if(EXISTS ${CMAKE_SOURCE_DIR}/resources/default.pt)
  configure_file(${CMAKE_SOURCE_DIR}/resources/default.pt ${FYRNEL_BUILD_RESOURCES}/default.pt COPYONLY)
endif()

set(FYRNEL_SAMPLE_PHOTOS ${FYRNEL_PHOTOS_DIR}/gallery)
file(GLOB FYRNEL_SAMPLE_PHOTO_FILES ${FYRNEL_SAMPLE_PHOTOS}/*.jpg)
if(FYRNEL_SAMPLE_PHOTO_FILES)
  set(FYRNEL_GALLERY_STAMP ${CMAKE_BINARY_DIR}/tools/faces/sample-gallery.stamp)
  set(FYRNEL_GALLERY_TOOL_SOURCES ${CMAKE_SOURCE_DIR}/tools/faces/SampleGallery.cpp
      ${CMAKE_SOURCE_DIR}/tools/faces/ToolSupport.cpp ${CMAKE_SOURCE_DIR}/tools/faces/ToolSupport.h)
  add_custom_command(OUTPUT ${FYRNEL_GALLERY_STAMP}
    COMMAND fyrnel-sample-gallery ${FYRNEL_SAMPLE_PHOTOS} ${FYRNEL_BUILD_RESOURCES}
            ${CMAKE_BINARY_DIR}/tools/faces/sample-gallery-work
    COMMAND ${CMAKE_COMMAND} -E touch ${FYRNEL_GALLERY_STAMP}
    DEPENDS ${FYRNEL_SAMPLE_PHOTO_FILES} ${FYRNEL_GALLERY_TOOL_SOURCES}
    COMMENT "Building the sample gallery from ${FYRNEL_SAMPLE_PHOTOS}"
    VERBATIM)
  add_custom_target(fyrnel_sample_gallery ALL DEPENDS ${FYRNEL_GALLERY_STAMP})
  add_dependencies(fyrnel_sample_gallery fyrnel-sample-gallery)
else()
  message(STATUS "No sample photographs in ${FYRNEL_SAMPLE_PHOTOS}: the sample gallery and the sample project are empty")
  file(REMOVE_RECURSE ${FYRNEL_BUILD_RESOURCES}/Gallery.bundle)
  file(MAKE_DIRECTORY ${FYRNEL_BUILD_RESOURCES}/Gallery.bundle)
  file(REMOVE ${FYRNEL_BUILD_RESOURCES}/default.json)
endif()
