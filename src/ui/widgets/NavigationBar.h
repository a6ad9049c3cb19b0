#pragma once
// The bar at the top of a NavigationStack: 44 high, sky blue with white
// contents; the shown screen's left button (or a back button when the screen
// was pushed), its title or title view in the middle, its right button.
#include <QPointer>
#include <QWidget>

#include "widgets/Screen.h"

class QLabel;
class QToolButton;

class NavigationBar : public QWidget {
  Q_OBJECT
 public:
  explicit NavigationBar(QWidget* parent = nullptr);
  ~NavigationBar() override;

  // Shows the screen's items; `canGoBack` adds a back button when the screen
  // has no left button of its own.
  void showItems(Screen* screen, bool canGoBack);
  Screen* screen() const { return screen_; }

  QString titleText() const;
  QWidget* titleView() const;
  // The visible buttons (null when there is none).
  QToolButton* leftButton() const;
  QToolButton* rightButton() const;
  QToolButton* backButton() const;
  // Act as a tap on the button; false when it is absent or disabled.
  bool tapLeft();
  bool tapRight();
  bool tapBack();

 signals:
  void backTapped();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void layoutItems();
  void releaseTitleView();
  QToolButton* makeButton();
  void fillButton(QToolButton* button, const struct BarButton& item);

  QPointer<Screen> screen_;
  bool canGoBack_ = false;
  QLabel* title_;
  QToolButton* left_;
  QToolButton* right_;
  QToolButton* back_;
  QPointer<QWidget> titleView_;
};
