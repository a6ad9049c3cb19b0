#pragma once
// Shared set-up for the screen tests.
//
// FYRNEL_UI_TEST_MAIN(TestClass) gives the test program a QApplication on the
// offscreen platform, its own documents / preferences / temporary folders
// (FYRNEL_HOME in a fresh temporary folder, removed afterwards), and Qt's
// event loop as the main queue.
#include <QApplication>
#include <QString>
#include <QTest>

#include "platform/Preferences.h"
#include "settings/Settings.h"

class QWidget;

namespace uitest {

// Prepares the environment; call before the QApplication is made.
void prepareEnvironment();
// Installs the main queue and the translator; call after it is made.
void prepareApplication();
void cleanUp();
// The test's FYRNEL_HOME.
QString homeDir();
// Writes a picture of the widget to <build>/screenshots/<name>.png and
// returns the file's path.
QString saveScreenshot(QWidget* widget, const QString& name);
// Processes events until the condition holds or the timeout passes.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// The preferences the test's editors are made with: a file in the test's
// temporary folder, made at first use.
fyrnel::Preferences& preferences();
// The morph settings the application's preferences hold: what the next
// editor starts with, and what an editor writes back on every change.
fyrnel::MorphSettings storedSettings();
// Stores the settings of a first launch in the given modes.
void storeModes(fyrnel::FaceMode faceMode, fyrnel::ScreenMode screenMode, int repeatMode = 0);

}  // namespace uitest

#define FYRNEL_UI_TEST_MAIN(TestClass)                   \
  int main(int argc, char** argv) {                      \
    uitest::prepareEnvironment();                        \
    QApplication app(argc, argv);                        \
    uitest::prepareApplication();                        \
    int rc;                                              \
    {                                                    \
      TestClass test;                                    \
      rc = QTest::qExec(&test, argc, argv);              \
    }                                                    \
    uitest::cleanUp();                                   \
    return rc;                                           \
  }
