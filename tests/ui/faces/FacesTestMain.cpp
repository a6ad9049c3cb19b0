// Runs the face screens' test classes in one program (one application, one
// landmark model, one FYRNEL_HOME).
#include "support/UiTestSupport.h"

int runAddFacesTests(int argc, char** argv);

int main(int argc, char** argv) {
  uitest::prepareEnvironment();
  QApplication app(argc, argv);
  uitest::prepareApplication();
  int failed = 0;
  failed += runAddFacesTests(argc, argv);
  uitest::cleanUp();
  return failed;
}
