// Runs the face strip and tool bar test classes in one program.
#include "support/UiTestSupport.h"

int runFaceStripTests(int argc, char** argv);
int runFaceStripDragTests(int argc, char** argv);
int runToolBarTests(int argc, char** argv);
int runStripScreenshotTests(int argc, char** argv);

int main(int argc, char** argv) {
  uitest::prepareEnvironment();
  QApplication app(argc, argv);
  uitest::prepareApplication();
  int failed = 0;
  failed += runFaceStripTests(argc, argv);
  failed += runFaceStripDragTests(argc, argv);
  failed += runToolBarTests(argc, argv);
  failed += runStripScreenshotTests(argc, argv);
  uitest::cleanUp();
  return failed;
}
