/*
 * Registers the calling thread as the main one and queues posted tasks on the application object;
 * without an application they are dropped.
 */
#include "widgets/QtMainLoop.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/Dispatch.h"

namespace ui {

void installQtMainLoop() {
  fyrnel::dispatch::setMainThread();
  fyrnel::dispatch::setMainPoster([](fyrnel::dispatch::Task task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
  });
}

}  // namespace ui
