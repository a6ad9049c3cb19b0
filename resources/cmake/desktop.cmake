# What the desktop needs to know the application: the desktop entry, the
# AppStream metadata and the icon (SVG, and PNG sizes drawn from it by
# tools/icons), installed into the freedesktop places. The SVG is also copied
# into the resource folder for the window icon.
include(GNUInstallDirs)
set(FYRNEL_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
configure_file(${FYRNEL_DESKTOP_DIR}/fyrnel.svg ${FYRNEL_BUILD_RESOURCES}/fyrnel.svg COPYONLY)

# Every name follows the application id (the desktop file name the
# application gives Qt, src/ui/shell/main.cpp).
set(FYRNEL_APP_ID io.github.fyrnel.Fyrnel)
install(FILES ${FYRNEL_DESKTOP_DIR}/${FYRNEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${FYRNEL_DESKTOP_DIR}/${FYRNEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${FYRNEL_DESKTOP_DIR}/fyrnel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${FYRNEL_APP_ID}.svg)

if(TARGET fyrnel-render-icon)
  set(_icon_outputs)
  foreach(_size 16 24 32 48 64 128 256)
    # Outside the resource folder, which is installed as it is.
    set(_png ${CMAKE_BINARY_DIR}/desktop-icons/${_size}x${_size}/fyrnel.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop-icons/${_size}x${_size}
      # (A sanitizer build's findings in Qt's start-up are not the icon's.)
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=exitcode=0
              $<TARGET_FILE:fyrnel-render-icon> ${FYRNEL_DESKTOP_DIR}/fyrnel.svg ${_size} ${_png}
      DEPENDS fyrnel-render-icon ${FYRNEL_DESKTOP_DIR}/fyrnel.svg
      COMMENT "Drawing the ${_size} pixel application icon"
      VERBATIM)
    list(APPEND _icon_outputs ${_png})
    install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
            RENAME ${FYRNEL_APP_ID}.png)
  endforeach()
  add_custom_target(fyrnel_icons ALL DEPENDS ${_icon_outputs})
endif()
