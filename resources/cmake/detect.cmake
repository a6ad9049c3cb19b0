# Face detection resources, taken from the system's packages:
#   haarcascade_frontalface_alt.xml                       the face finder's cascade (opencv-data)
#   model.bundle/classifiers/haarcascade_frontalface_alt.xml   the same cascade, beside the model
#   model.bundle/model/main_clnf_general.txt              the landmark model: a symbolic link to
#                                                         dlib's 68-point shape predictor (libdlib-data)
# The landmark loader also accepts a small text file there whose first line
# is the path of the model, for installations that cannot keep links.
find_file(FYRNEL_FACE_CASCADE haarcascade_frontalface_alt.xml
  PATHS /usr/share/opencv4/haarcascades /usr/share/opencv/haarcascades
        /usr/local/share/opencv4/haarcascades
  NO_DEFAULT_PATH)
find_file(FYRNEL_LANDMARK_MODEL shape_predictor_68_face_landmarks.dat
  PATHS /usr/share/dlib /usr/local/share/dlib
  NO_DEFAULT_PATH)

set(FYRNEL_MODEL_BUNDLE ${FYRNEL_BUILD_RESOURCES}/model.bundle)
file(MAKE_DIRECTORY ${FYRNEL_MODEL_BUNDLE}/model ${FYRNEL_MODEL_BUNDLE}/classifiers)

if(FYRNEL_FACE_CASCADE)
  configure_file(${FYRNEL_FACE_CASCADE} ${FYRNEL_BUILD_RESOURCES}/haarcascade_frontalface_alt.xml COPYONLY)
  configure_file(${FYRNEL_FACE_CASCADE} ${FYRNEL_MODEL_BUNDLE}/classifiers/haarcascade_frontalface_alt.xml COPYONLY)
else()
  message(WARNING "haarcascade_frontalface_alt.xml not found (Debian package opencv-data): "
                  "the face finder will find no faces")
endif()

if(FYRNEL_LANDMARK_MODEL)
  file(CREATE_LINK ${FYRNEL_LANDMARK_MODEL} ${FYRNEL_MODEL_BUNDLE}/model/main_clnf_general.txt SYMBOLIC)
else()
  message(WARNING "shape_predictor_68_face_landmarks.dat not found (Debian package libdlib-data): "
                  "the landmark detector will find no faces")
endif()
