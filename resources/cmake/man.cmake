# Manual pages: fyrnel-cli(1) printed by the tool itself (fyrnel-cli --man,
# from the same option tables as its --help), fyrnel(1) made by help2man from
# the application's --help and --version with resources/man/fyrnel.h2m (its
# keys, files and environment), so that neither disagrees with the program.
include(GNUInstallDirs)
find_program(FYRNEL_HELP2MAN help2man)
set(FYRNEL_MAN_DIR ${CMAKE_BINARY_DIR}/man)
if(FYRNEL_HELP2MAN)
  set(_man_pages)
  set(_man_fyrnel-cli_name "make face-morph videos from photos without a display")
  set(_man_fyrnel_name "make face-morph videos from photos")
  foreach(_program fyrnel)
    if(NOT TARGET ${_program})
      continue()
    endif()
    set(_page ${FYRNEL_MAN_DIR}/${_program}.1)
    add_custom_command(OUTPUT ${_page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${FYRNEL_MAN_DIR}
      # (A sanitizer build's findings at exit are not the manual's.)
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=exitcode=0
              ${FYRNEL_HELP2MAN} --no-info --no-discard-stderr --section=1
              "--name=${_man_${_program}_name}" --include=${CMAKE_SOURCE_DIR}/resources/man/${_program}.h2m
              --output=${_page} $<TARGET_FILE:${_program}>
      DEPENDS ${_program} ${CMAKE_SOURCE_DIR}/resources/man/${_program}.h2m
      COMMENT "Writing the manual page ${_program}(1)"
      VERBATIM)
    list(APPEND _man_pages ${_page})
    install(FILES ${_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
else()
  message(WARNING "help2man not found (scripts/setup-deps build): the manual page fyrnel(1) is not made")
endif()
if(TARGET fyrnel-cli)
  set(_page ${FYRNEL_MAN_DIR}/fyrnel-cli.1)
  add_custom_command(OUTPUT ${_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${FYRNEL_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=exitcode=0
            sh -c "\"$1\" --man > \"$2\"" sh $<TARGET_FILE:fyrnel-cli> ${_page}
    DEPENDS fyrnel-cli
    COMMENT "Writing the manual page fyrnel-cli(1)"
    VERBATIM)
  list(APPEND _man_pages ${_page})
  install(FILES ${_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
add_custom_target(fyrnel_man_pages ALL DEPENDS ${_man_pages})
