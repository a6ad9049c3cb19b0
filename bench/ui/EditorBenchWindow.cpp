/*
 * Builds the editor the screen benchmarks drive, in two steps around the making of the
 * QApplication: the environment first, since Qt reads its platform from there, then the window. A
 * failed OpenGL ES start leaves the editor null, which is what ok() reports.
 */
#include "EditorBenchWindow.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Log.h"
#include "render/RenderCore.h"
#include "widgets/NavigationStack.h"
#include "widgets/QtMainLoop.h"
#include "widgets/Texts.h"
#include "widgets/WindowMetrics.h"

namespace bench {

void prepareEditorBenchEnvironment() {
  if (std::getenv("FYRNEL_RESOURCES") == nullptr) ::setenv("FYRNEL_RESOURCES", FYRNEL_BUILD_RESOURCES, 1);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  fyrnel::setLogSink([](std::string_view) {});
}

EditorBenchWindow::EditorBenchWindow() {
  ui::installQtMainLoop();
  ui::installQtTranslator();
  std::string error;
  if (!fyrnel::initRenderCore(&error)) {
    std::fprintf(stderr, "no OpenGL ES: %s\n", error.c_str());
    return;
  }
  window_.resize(430, 932);
  WindowMetrics::setWindow(&window_);
  editor_ = new EditorScreen(*prefs_);
  auto* stack = new NavigationStack(editor_, &window_);
  stack->setGeometry(window_.rect());
  window_.show();
  window_.activateWindow();
  // Runs the events queued by showing the window before looking for a presented screen to dismiss.
  QApplication::processEvents();
  if (stack->presentedStack() != nullptr) stack->dismissPresented({}, false);
}

}  // namespace bench
