// The application's command line: photos, --help, --version and mistakes.
#include <QDir>

#include "shell/LaunchCommand.h"
#include "support/UiTestSupport.h"

class LaunchCommandTest : public QObject {
  Q_OBJECT

 private slots:
  // The action is stored as an int, which QtTest can hold and print without registering the enum.
  // There is no column for the error text, because readsTheArguments derives from the action
  // whether one is due.
  void readsTheArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("photos");
    using A = LaunchCommand::Action;
    // Relative names are expected to be joined to this folder: "a.jpg" becomes here + "/a.jpg",
    // while "/p/b.heic" stays as it is.
    const QString here = QDir::currentPath();
    QTest::newRow("nothing") << QStringList{} << int(A::Run) << QStringList{};
    QTest::newRow("photos in order, relative ones from here")
        << QStringList{"/p/b.heic", "a.jpg"} << int(A::Run) << QStringList{"/p/b.heic", here + "/a.jpg"};
    // The photo comes first and is still dropped, so --help wins wherever it stands.
    QTest::newRow("help wins") << QStringList{"a.jpg", "--help"} << int(A::Help) << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << int(A::Help) << QStringList{};
    QTest::newRow("version") << QStringList{"--version", "a.jpg"} << int(A::Version) << QStringList{};
    QTest::newRow("-v") << QStringList{"-v"} << int(A::Version) << QStringList{};
    QTest::newRow("unknown option") << QStringList{"a.jpg", "--fullscreen"} << int(A::Error) << QStringList{};
    // The "--" itself is not taken as a photo, and the "--help" behind it no longer asks for help.
    QTest::newRow("after --, names that look like options")
        << QStringList{"--", "-odd.jpg", "--help"} << int(A::Run) << QStringList{here + "/-odd.jpg", here + "/--help"};
    QTest::newRow("a lone dash is a name") << QStringList{"-"} << int(A::Run) << QStringList{here + "/-"};
  }

  void readsTheArguments() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QStringList, photos);
    const LaunchCommand command = parseLaunchCommand(args);
    QCOMPARE(int(command.action), action);
    QCOMPARE(command.photos, photos);
    // Checks both directions: an error always carries a text, and the other actions leave it
    // empty.
    QCOMPARE(command.error.isEmpty(), command.action != LaunchCommand::Action::Error);
  }

  void helpAndVersionTexts() {
    QVERIFY(launchHelp().startsWith("Usage: fyrnel [OPTION]... [PHOTO]...\n"));
    for (const char* part : {"--help", "--version", "HEIC", "AVIF", "WebP", "TIFF"}) QVERIFY2(launchHelp().contains(part), part);
    QVERIFY(launchVersion().startsWith(QString("fyrnel ") + FYRNEL_VERSION + "\n"));
    QVERIFY(launchVersion().contains("GPL-3.0-or-later"));
  }
};

FYRNEL_UI_TEST_MAIN(LaunchCommandTest)
#include "LaunchCommandTest.moc"
