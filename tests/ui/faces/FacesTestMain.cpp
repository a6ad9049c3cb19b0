// Runs the face screens' test classes in one program (one application, one
// landmark model, one GL context, one FYRNEL_HOME).
#include "support/UiTestSupport.h"

int runAddFacesTests(int argc, char** argv);
int runFaceToolsTests(int argc, char** argv);
int runGalleryTests(int argc, char** argv);

int main(int argc, char** argv) {
  uitest::prepareEnvironment();
  QApplication app(argc, argv);
  uitest::prepareApplication();
  int failed = 0;
  failed += runAddFacesTests(argc, argv);
  failed += runFaceToolsTests(argc, argv);
  failed += runGalleryTests(argc, argv);
  uitest::cleanUp();
  return failed;
}
