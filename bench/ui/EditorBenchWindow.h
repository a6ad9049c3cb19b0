#pragma once
// The editor as the screen benchmarks run it: the build's resources and the
// offscreen platform unless the environment names others, no log lines, the
// application's main loop and translations, OpenGL ES started, and the editor
// in a 430 x 932 window on preferences of its own in memory (the user's file
// is left alone), shown, with any screen it presents at start dismissed.
//
// Main thread only. The window owns the editor; the editor lives as long as
// the EditorBenchWindow.
#include <QWidget>

#include <memory>

#include "editor/EditorScreen.h"
#include "platform/Preferences.h"

namespace bench {

// Before the QApplication is made: FYRNEL_RESOURCES (the build's resources)
// and QT_QPA_PLATFORM (offscreen) when they are not set, and the log silenced.
void prepareEditorBenchEnvironment();

class EditorBenchWindow {
 public:
  // After the QApplication is made. ok() is false, after a message on
  // standard error, when OpenGL ES cannot start; then there is no editor.
  EditorBenchWindow();
  EditorBenchWindow(const EditorBenchWindow&) = delete;
  EditorBenchWindow& operator=(const EditorBenchWindow&) = delete;

  bool ok() const { return editor_ != nullptr; }
  EditorScreen& editor() { return *editor_; }

 private:
  // Declared before the window: the editor reads them until it goes.
  std::shared_ptr<fyrnel::Preferences> prefs_ = fyrnel::Preferences::inMemory();
  QWidget window_;
  EditorScreen* editor_ = nullptr;
};

}  // namespace bench
