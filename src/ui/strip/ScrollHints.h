#pragma once
// Scroll hints for a bar that scrolls sideways (StripScrollView): an arrow at
// each edge past which more of the bar lies, over a fade into the bar's
// colour. An arrow that is tapped scrolls the bar by most of its width, so
// every cell stays reachable without a wheel or a drag. The hints belong to
// the bar and follow its size and scrolling. Main thread only.
#include <QObject>
#include <QPointer>

class QToolButton;
class StripScrollView;

class ScrollHints : public QObject {
  Q_OBJECT
 public:
  explicit ScrollHints(StripScrollView* bar);

  QToolButton* leftHint() const { return left_; }
  QToolButton* rightHint() const { return right_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();
  void page(int direction);

  QPointer<StripScrollView> bar_;
  QToolButton* left_;
  QToolButton* right_;
};
