/*
 * Gives a test program a temporary home folder, preferences stored in it, and helpers for waiting
 * and screenshots. prepareEnvironment comes first, since it sets the path that preferences and
 * cleanUp use. The settings helpers share one preferences object until cleanUp drops it.
 */
#include "support/UiTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/Preferences.h"
#include "widgets/QtMainLoop.h"
#include "widgets/Texts.h"

namespace uitest {
namespace {
std::string& home() {
  static std::string dir;
  return dir;
}
std::shared_ptr<fyrnel::Preferences>& prefsSlot() {
  static std::shared_ptr<fyrnel::Preferences> prefs;
  return prefs;
}
}  // namespace

void prepareEnvironment() {
  // mkdtemp writes the final name into this buffer, so it has to be a modifiable string.
  std::string tmpl = (std::filesystem::temp_directory_path() / "fyrnel-uitest-XXXXXX").string();
  char* dir = ::mkdtemp(tmpl.data());
  if (dir == nullptr) std::abort();
  home() = dir;
  ::setenv("FYRNEL_HOME", dir, 1);
  // Qt reads this when the application is created; a value already set wins.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void prepareApplication() {
  ui::installQtMainLoop();
  ui::installQtTranslator();
}

fyrnel::Preferences& preferences() {
  // Made at first use; the returned reference is valid only until cleanUp.
  if (!prefsSlot()) prefsSlot() = fyrnel::Preferences::fromFile(std::filesystem::path(home()) / "test-preferences.json");
  return *prefsSlot();
}

void cleanUp() {
  prefsSlot().reset();
  std::error_code ec;
  // With the error code, a failed removal does not throw.
  if (!home().empty()) std::filesystem::remove_all(home(), ec);
}

QString homeDir() { return QString::fromStdString(home()); }

QString saveScreenshot(QWidget* widget, const QString& name) {
  QDir().mkpath(FYRNEL_SCREENSHOT_DIR);
  QString path = QString(FYRNEL_SCREENSHOT_DIR) + "/" + name + ".png";
  widget->grab().save(path);
  return path;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock, so one that already holds succeeds without
  // processing events.
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

fyrnel::MorphSettings storedSettings() { return fyrnel::readMorphSettings(preferences()); }

void storeModes(fyrnel::FaceMode faceMode, fyrnel::ScreenMode screenMode, int repeatMode) {
  fyrnel::MorphSettings settings;
  settings.setFaceMode(faceMode);
  settings.screenMode = screenMode;
  settings.repeatMode = repeatMode == 0 ? fyrnel::RepeatMode::Loop : fyrnel::RepeatMode::EndOnLast;
  fyrnel::writeMorphSettings(settings, preferences());
}

}  // namespace uitest
