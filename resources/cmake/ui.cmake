# The desktop application's own pictures and its config: copied as they are.
file(GLOB_RECURSE FYRNEL_UI_RESOURCE_FILES CONFIGURE_DEPENDS
     RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/ui/* ${CMAKE_CURRENT_SOURCE_DIR}/config.json)
foreach(file ${FYRNEL_UI_RESOURCE_FILES})
  configure_file(${file} ${FYRNEL_BUILD_RESOURCES}/${file} COPYONLY)
endforeach()
