# The landmark model, taken from the system's package at run time:
#   model.bundle/model/main_clnf_general.txt   in the build tree a symbolic link to dlib's
#                                              68-point shape predictor (libdlib-data); installed,
#                                              a line of text naming that file, which the loader
#                                              follows (FYRNEL_INSTALLED_LANDMARK_MODEL), so the
#                                              package holds no link into another package
# Faces are found by dlib's own HOG detector: no cascade is shipped. OpenCV's
# Haar cascade (opencv-data) is only the detection benchmark's reference, read
# from where Debian keeps it (FYRNEL_FACE_CASCADE).
find_file(FYRNEL_FACE_CASCADE haarcascade_frontalface_alt.xml
  PATHS /usr/share/opencv4/haarcascades /usr/share/opencv/haarcascades
        /usr/local/share/opencv4/haarcascades
  NO_DEFAULT_PATH)
find_file(FYRNEL_LANDMARK_MODEL shape_predictor_68_face_landmarks.dat
  PATHS /usr/share/dlib /usr/local/share/dlib
  NO_DEFAULT_PATH)

set(FYRNEL_MODEL_BUNDLE ${FYRNEL_BUILD_RESOURCES}/model.bundle)
file(MAKE_DIRECTORY ${FYRNEL_MODEL_BUNDLE}/model)
# Earlier builds copied the cascade into the resources.
file(REMOVE_RECURSE ${FYRNEL_MODEL_BUNDLE}/classifiers ${FYRNEL_BUILD_RESOURCES}/haarcascade_frontalface_alt.xml)

if(FYRNEL_LANDMARK_MODEL)
  file(CREATE_LINK ${FYRNEL_LANDMARK_MODEL} ${FYRNEL_MODEL_BUNDLE}/model/main_clnf_general.txt SYMBOLIC)
else()
  message(WARNING "shape_predictor_68_face_landmarks.dat not found (Debian package libdlib-data): "
                  "the landmark detector will find no faces")
endif()

set(FYRNEL_INSTALLED_LANDMARK_MODEL /usr/share/dlib/shape_predictor_68_face_landmarks.dat CACHE FILEPATH
    "Where the installed programs read the landmark model (libdlib-data)")
set(FYRNEL_MODEL_POINTER ${CMAKE_BINARY_DIR}/model-pointer/main_clnf_general.txt)
file(WRITE ${FYRNEL_MODEL_POINTER} "${FYRNEL_INSTALLED_LANDMARK_MODEL}\n")
include(GNUInstallDirs)
install(FILES ${FYRNEL_MODEL_POINTER} DESTINATION ${CMAKE_INSTALL_DATADIR}/fyrnel/model.bundle/model)
