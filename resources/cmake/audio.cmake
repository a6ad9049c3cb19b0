# Built-in music (track.bundle) and sound effects (soundfx.bundle), made at
# build time into the build tree's resources:
#   tracks:  tools/audio/TrackGen.cpp writes MIDI, fluidsynth renders it with
#            the General MIDI sound font, ffmpeg encodes AAC in MP4;
#   effects: tools/audio/make-soundfx.sh (sox, espeak-ng, ffmpeg).
# Outputs are ordinary build outputs: a rebuild regenerates them only when the
# generator changes.
find_program(FYRNEL_FLUIDSYNTH fluidsynth)
find_program(FYRNEL_FFMPEG ffmpeg)
find_program(FYRNEL_SOX sox)
find_program(FYRNEL_ESPEAK espeak-ng)
set(FYRNEL_SOUNDFONT "/usr/share/sounds/sf2/FluidR3_GM.sf2" CACHE FILEPATH
    "General MIDI sound font for the built-in music (Debian fluid-soundfont-gm)")

set(_audio_outputs)
set(_audio_work ${CMAKE_CURRENT_BINARY_DIR}/audio-work)
file(MAKE_DIRECTORY ${_audio_work} ${FYRNEL_BUILD_RESOURCES}/track.bundle)

if(FYRNEL_FLUIDSYNTH AND FYRNEL_FFMPEG AND EXISTS "${FYRNEL_SOUNDFONT}")
  add_executable(fyrnel_trackgen ${CMAKE_SOURCE_DIR}/tools/audio/TrackGen.cpp)
  target_link_libraries(fyrnel_trackgen PRIVATE fyrnel_warnings)
  set(_tracks "A01_Sunny Steps" "A02_Landra's Dream" "A04_Paper Boats" "A06_Morning Snowflake")
  set(_n 0)
  foreach(_track IN LISTS _tracks)
    math(EXPR _n "${_n} + 1")
    set(_mid ${_audio_work}/track${_n}.mid)
    set(_wav ${_audio_work}/track${_n}.wav)
    set(_tmp ${_audio_work}/track${_n}.mp4)
    set(_out "${FYRNEL_BUILD_RESOURCES}/track.bundle/${_track}.mp4")
    add_custom_command(OUTPUT "${_out}"
      COMMAND fyrnel_trackgen "${_track}" ${_mid}
      COMMAND ${FYRNEL_FLUIDSYNTH} -n -i -q -F ${_wav} -r 44100 -g 1.0 ${FYRNEL_SOUNDFONT} ${_mid}
      # Drop the silence fluidsynth leaves after the last note's reverb.
      COMMAND ${FYRNEL_FFMPEG} -nostdin -hide_banner -loglevel error -y -i ${_wav}
              -af "areverse,silenceremove=start_periods=1:start_threshold=-70dB,areverse"
              -c:a aac -b:a 160k -movflags +faststart ${_tmp}
      COMMAND ${CMAKE_COMMAND} -E rename ${_tmp} "${_out}"
      COMMAND ${CMAKE_COMMAND} -E rm -f ${_wav} ${_mid}
      DEPENDS fyrnel_trackgen
      COMMENT "Composing built-in track ${_track}"
      VERBATIM)
    list(APPEND _audio_outputs "${_out}")
  endforeach()
else()
  message(WARNING "fluidsynth, ffmpeg or ${FYRNEL_SOUNDFONT} missing (scripts/setup-deps resources): "
                  "the built-in music is not generated")
endif()

if(FYRNEL_SOX AND FYRNEL_ESPEAK AND FYRNEL_FFMPEG)
  set(_stamp ${_audio_work}/soundfx.stamp)
  add_custom_command(OUTPUT ${_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${FYRNEL_BUILD_RESOURCES}/soundfx.bundle
    COMMAND ${CMAKE_SOURCE_DIR}/tools/audio/make-soundfx.sh ${FYRNEL_BUILD_RESOURCES} ${_stamp}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/audio/make-soundfx.sh
    COMMENT "Making the built-in sound effects"
    VERBATIM)
  list(APPEND _audio_outputs ${_stamp})
else()
  message(WARNING "sox, espeak-ng or ffmpeg missing (scripts/setup-deps resources): "
                  "the built-in sound effects are not generated")
endif()

if(_audio_outputs)
  add_custom_target(fyrnel_audio_resources ALL DEPENDS ${_audio_outputs})
endif()
