# The normal build replays every fuzz target's regression inputs
# (tests/fuzz/TARGET/regressions, kept there by scripts/fuzz) and its seeds
# through the target's entry point, one test per target.
include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)
set(list ${FYRNEL_FUZZ_TARGET_LIST})
while(list)
  list(POP_FRONT list name source)
  add_executable(replay_${name} ${FYRNEL_FUZZ_DIR}/${source} ${FYRNEL_FUZZ_DIR}/ReplayMain.cpp)
  target_link_libraries(replay_${name} PRIVATE fyrnel_fuzz_support fyrnel_warnings)
  fyrnel_fuzz_needs(replay_${name} ${name})
  add_test(NAME FuzzReplay.${name}
           COMMAND replay_${name} ${FYRNEL_FUZZ_DIR}/${name}/regressions ${FYRNEL_FUZZ_DIR}/${name}/seeds)
  set_tests_properties(FuzzReplay.${name} PROPERTIES TIMEOUT 600
                       ENVIRONMENT "FYRNEL_RESOURCES=${FYRNEL_BUILD_RESOURCES}")
endwhile()
