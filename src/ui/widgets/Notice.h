#pragma once
// A short line of text near the bottom of a window that goes by itself
// ("The export was cancelled."): it never takes input or focus, so the
// screen under it stays usable while it shows. A newer notice replaces the
// one showing. Main thread only; the window owns it.
#include <QLabel>
#include <QString>

class Notice : public QLabel {
  Q_OBJECT
 public:
  // Shows `text` over the window of `over` for `ms` milliseconds.
  static Notice* show(QWidget* over, const QString& text, int ms = 2500);
  // The notice showing in the window of `over`, if any.
  static Notice* current(QWidget* over);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit Notice(QWidget* window);
  void place();
};
