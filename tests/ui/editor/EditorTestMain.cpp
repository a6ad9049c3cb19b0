// Runs the editor's test classes in one program (one application, one GL
// context, one FYRNEL_HOME).
#include "support/UiTestSupport.h"

int runMorphPlayerViewTests(int argc, char** argv);
int runEditorLayoutTests(int argc, char** argv);
int runEditorPlaybackTests(int argc, char** argv);

int main(int argc, char** argv) {
  uitest::prepareEnvironment();
  QApplication app(argc, argv);
  uitest::prepareApplication();
  int failed = 0;
  failed += runMorphPlayerViewTests(argc, argv);
  failed += runEditorLayoutTests(argc, argv);
  failed += runEditorPlaybackTests(argc, argv);
  uitest::cleanUp();
  return failed;
}
