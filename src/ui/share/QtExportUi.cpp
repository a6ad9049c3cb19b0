#include "share/QtExportUi.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "widgets/Alert.h"
#include "widgets/Notice.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Texts.h"

QtExportUi::QtExportUi(QWidget* over, QObject* parent) : QObject(parent), over_(over) {}

QtExportUi::~QtExportUi() {
  if (ignoring_ > 0 && qApp != nullptr) qApp->removeEventFilter(this);
}

void QtExportUi::showProgress(const std::string& text, std::function<void()> cancel) {
  if (!over_) return;
  if (progress_) progress_->dismiss();
  progress_ = ProgressOverlay::show(over_, QString::fromStdString(text));
  progress_->setFraction(0);
  block(true);
  // The running job stops at its next frame or step and ends through
  // exportCancelled.
  QPointer<ProgressOverlay> hud = progress_;
  progress_->setCancelAction([hud, cancel] {
    if (cancel) cancel();
    if (hud) hud->setStatus(ui::L("Cancelling…"));
  });
}

void QtExportUi::setProgress(float fraction) {
  if (progress_) progress_->setFraction(fraction);
}

void QtExportUi::hideProgress() {
  if (progress_) progress_->dismiss();
  progress_.clear();
  block(false);
}

void QtExportUi::block(bool on) {
  if (on == (ignoring_ > 0)) return;
  ignoring_ = on ? 1 : 0;
  if (qApp == nullptr) return;
  if (on) qApp->installEventFilter(this);
  else qApp->removeEventFilter(this);
}

bool QtExportUi::reachesProgress(QObject* watched) const {
  // Window-level events are passed on to a widget, which is judged then.
  if (watched->isWindowType()) return true;
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget != nullptr && progress_ && (widget == progress_ || progress_->isAncestorOf(widget));
}

bool QtExportUi::eventFilter(QObject* watched, QEvent* event) {
  // The progress overlay itself stays live: its Cancel button and Escape.
  if (reachesProgress(watched)) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::Drop:
      return true;  // the pipeline owns the screen until it ends
    default:
      return QObject::eventFilter(watched, event);
  }
}

void QtExportUi::showAlert(const fyrnel::ExportAlert& alert) {
  if (!over_) return;
  // Empty button texts stand for "no such button"; keep the indices the
  // pipeline gave.
  QStringList buttons;
  QList<int> indices;
  for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
    if (alert.buttons[i].empty()) continue;
    buttons << QString::fromStdString(alert.buttons[i]);
    indices << static_cast<int>(i);
  }
  auto action = alert.action;
  Alert::show(over_, QString::fromStdString(alert.title), QString::fromStdString(alert.message), buttons,
              [action, indices](int tapped) {
                if (action && tapped >= 0 && tapped < indices.size()) action(indices[tapped]);
              });
}

void QtExportUi::exportCancelled() {
  if (!over_) return;
  // Said without holding the user up: the editor is usable at once.
  Notice::show(over_, ui::L("The export was cancelled."));
}

