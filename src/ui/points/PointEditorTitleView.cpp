/*
 * Builds a title label and a menu button and places them by hand on every resize. A click on the
 * button is passed on as menuTapped(), so the owner decides what the menu does.
 */
#include "points/PointEditorTitleView.h"

#include <QLabel>
#include <QToolButton>

#include <algorithm>

#include "widgets/Texts.h"
#include "widgets/UiImages.h"

namespace {
constexpr int kButton = 36;
}

PointEditorTitleView::PointEditorTitleView(const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName("pointEditorTitleView");
  menu_ = new QToolButton(this);
  menu_->setObjectName("pointsMenuButton");
  menu_->setAutoRaise(true);
  menu_->setIconSize(QSize(24, 24));
  // A click must not take the keyboard focus away from the widget that has it.
  menu_->setFocusPolicy(Qt::NoFocus);
  menu_->setCursor(Qt::PointingHandCursor);
  menu_->setStyleSheet("QToolButton { border: none; background: transparent; }");
  menu_->setIcon(QIcon(ui::tinted(ui::uiImage("more.png", 24), Qt::white)));
  menu_->setToolTip(ui::L("Export or import the points"));
  connect(menu_, &QToolButton::clicked, this, &PointEditorTitleView::menuTapped);
  title_ = new QLabel(title, this);
  title_->setAlignment(Qt::AlignCenter);
  title_->setStyleSheet("color: white; font-size: 17px; font-weight: 600; background: transparent;");
}

QSize PointEditorTitleView::sizeHint() const {
  // As wide as the bar lets it be: the button then sits by the right button.
  return QSize(4000, 44);
}

void PointEditorTitleView::resizeEvent(QResizeEvent*) {
  // In a view of 300 x 44 the button sits at x = 264, y = 4.
  menu_->setGeometry(width() - kButton, (height() - kButton) / 2, kButton, kButton);
  // A button's width is left free on both sides, which keeps the title centred in the whole view.
  title_->setGeometry(kButton, 0, std::max(0, width() - 2 * kButton), height());
}
