#include "shell/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace shell {
namespace {

class FirstPaintWatcher : public QObject {
 public:
  // The window itself may never paint (its screens cover it): the first
  // paint of any widget in it counts.
  explicit FirstPaintWatcher(QWidget* window) : QObject(window), window_(window) {
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      seen_ = true;
      QCoreApplication::instance()->removeEventFilter(this);
      // After this turn of the event loop, the painted window has gone to the screen.
      QTimer::singleShot(0, this, [this] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-paint %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fflush(stdout);
        deleteLater();
      });
    }
    return false;
  }

 private:
  QWidget* window_;
  bool seen_ = false;
};

}  // namespace

bool startupProbeWanted() {
  const char* value = std::getenv("FYRNEL_STARTUP_PROBE");
  return value != nullptr && *value != '\0';
}

void watchFirstPaint(QWidget* window) {
  if (window != nullptr) new FirstPaintWatcher(window);
}

}  // namespace shell
