/*
 * Shows a mode button at the left edge and a centred title in one bar. A click on the button comes
 * out as modeTapped, and the owner answers by calling setModePicture, which sets icon, tooltip and
 * remembered name together. Positions are set by hand in resizeEvent, as there is no layout.
 */
#include "editor/EditorTitleView.h"

#include <QLabel>
#include <QToolButton>

#include "widgets/ButtonTips.h"
#include "widgets/UiImages.h"

namespace {
constexpr int kButton = 36;
}

EditorTitleView::EditorTitleView(const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName("editorTitleView");
  mode_ = new QToolButton(this);
  mode_->setObjectName("modeButton");
  mode_->setAutoRaise(true);
  mode_->setIconSize(QSize(24, 24));
  mode_->setFocusPolicy(Qt::NoFocus);
  mode_->setCursor(Qt::PointingHandCursor);
  mode_->setStyleSheet("QToolButton { border: none; background: transparent; }");
  connect(mode_, &QToolButton::clicked, this, &EditorTitleView::modeTapped);
  title_ = new QLabel(title, this);
  title_->setAlignment(Qt::AlignCenter);
  title_->setStyleSheet("color: white; font-size: 17px; font-weight: 600; background: transparent;");
}

void EditorTitleView::setModePicture(const QString& name) {
  picture_ = name;
  mode_->setIcon(QIcon(ui::tinted(ui::uiImage(name, 24), Qt::white)));
  mode_->setToolTip(ui::pictureTip(name));
}

QSize EditorTitleView::sizeHint() const {
  // As wide as the bar lets it be: the button then sits by the left button.
  return QSize(4000, 44);
}

void EditorTitleView::resizeEvent(QResizeEvent*) {
  mode_->setGeometry(0, (height() - kButton) / 2, kButton, kButton);
  // The title leaves a button's width free on both sides so it stays centred in the whole bar: at
  // width 300 it starts at 36 and is 228 wide.
  title_->setGeometry(kButton, 0, std::max(0, width() - 2 * kButton), height());
}
