// Runs the editor's test classes in one program (one application, one GL
// context, one FYRNEL_HOME).
#include "support/UiTestSupport.h"

// Each of these is defined at the end of its test class's source. A new class needs a declaration
// here and an entry in the list in main().
int runMorphPlayerViewTests(int argc, char** argv);
int runEditorLayoutTests(int argc, char** argv);
int runEditorPlaybackTests(int argc, char** argv);
int runEditorModesTests(int argc, char** argv);
int runEditorProjectsTests(int argc, char** argv);
int runSettingsScreenTests(int argc, char** argv);
int runEditorKeysTests(int argc, char** argv);
int runEditorScreenshotTests(int argc, char** argv);
int runEditorToolsTests(int argc, char** argv);
int runEditorShellTests(int argc, char** argv);

int main(int argc, char** argv) {
  // One call comes before QApplication is built and one after; keep them on their sides.
  uitest::prepareEnvironment();
  QApplication app(argc, argv);
  uitest::prepareApplication();
  int failed = 0;
  for (auto run : {runMorphPlayerViewTests, runEditorLayoutTests, runEditorPlaybackTests, runEditorModesTests,
                   runEditorProjectsTests, runSettingsScreenTests, runEditorKeysTests, runEditorToolsTests, runEditorShellTests,
                   runEditorScreenshotTests}) {
    // A failing class doesn't stop the next. Failures add up, 2 and 1 give 3, and 0 means success.
    failed += run(argc, argv);
  }
  uitest::cleanUp();
  return failed;
}
