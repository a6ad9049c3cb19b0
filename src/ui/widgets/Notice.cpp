/*
 * Shows a self-removing label over a window: show() retires the notice before it, places the new
 * one and starts a timer whose close() deletes it through WA_DeleteOnClose.
 */
#include "widgets/Notice.h"

#include <QEvent>
#include <QTimer>

#include "widgets/KitStyle.h"

Notice::Notice(QWidget* window) : QLabel(window) {
  setObjectName("notice");
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setAttribute(Qt::WA_DeleteOnClose, true);
  setFocusPolicy(Qt::NoFocus);
  setAlignment(Qt::AlignCenter);
  setWordWrap(true);
  setFont(kit::font(15, QFont::DemiBold));
  setStyleSheet("QLabel#notice { color: white; background: rgba(28,30,38,235); border-radius: 10px;"
                " padding: 10px 16px; }");
  window->installEventFilter(this);
}

Notice* Notice::show(QWidget* over, const QString& text, int ms) {
  if (over == nullptr) return nullptr;
  QWidget* window = over->window();
  if (Notice* old = current(window)) {
    old->hide();
    old->deleteLater();
  }
  auto* notice = new Notice(window);
  notice->setText(text);
  notice->place();
  // Qualified because the static show() hides the inherited one of the same name.
  notice->QLabel::show();
  notice->raise();
  // The notice is the timer's context, so one that was replaced and deleted earlier gets no late
  // close().
  QTimer::singleShot(ms, notice, [notice] { notice->close(); });
  return notice;
}

Notice* Notice::current(QWidget* over) {
  if (over == nullptr) return nullptr;
  const QList<Notice*> all = over->window()->findChildren<Notice*>(QString(), Qt::FindDirectChildrenOnly);
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (!(*it)->isHidden()) return *it;
  return nullptr;
}

// The width leaves 16 at each side up to 360: a 320-wide window gives 288 at x = 16, a 400-wide
// one 360 at x = 20. The lower edge stays 96 above the window's bottom.
void Notice::place() {
  QWidget* window = parentWidget();
  const int width = std::min(360, window->width() - 32);
  const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
  setGeometry((window->width() - width) / 2, window->height() - height - 96, width, height);
}

bool Notice::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QLabel::eventFilter(watched, event);
}
