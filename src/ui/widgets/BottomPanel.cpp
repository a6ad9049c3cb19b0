/*
 * Hosts a caller's widget in a sheet that either spans the bottom edge or floats in the middle.
 * The style chosen at construction decides the sizes, the rounded corners and the animations; the
 * bottom style leaves its motion to SheetOverlay, the centred one has its own entrance.
 * sheetRect() places the sheet, with sheetHeight() supplying its height, and layoutContent() then
 * fits the content into it. Outside taps, Escape and callers all close through dismiss().
 */
#include "widgets/BottomPanel.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>

#include "widgets/KitAnimation.h"
#include "widgets/KitStyle.h"
#include "widgets/LayoutMetrics.h"

namespace {
// A centred content keeps its fixed size, else its size hint, else its size.
QSize naturalSize(const QWidget* content) {
  if (content == nullptr) return {};
  // Equal minimum and maximum sizes mean the widget was given a fixed size, which takes precedence
  // over its hint.
  if (content->minimumSize() == content->maximumSize()) return content->minimumSize();
  QSize hint = content->sizeHint();
  return hint.isValid() ? hint : content->size();
}
}  // namespace

BottomPanel::BottomPanel(QWidget* over, QWidget* content, int height, std::function<void()> dismissed, Style style)
    : SheetOverlay(over, QColor(0, 0, 0, style == Style::Centered ? 90 : 60), 0, 0),
      content_(content),
      height_(height),
      style_(style),
      dismissed_(std::move(dismissed)) {
  setObjectName("bottomPanel");
  sheet()->setObjectName("panelSheet");
  // A plain QWidget subclass paints its style sheet background only with this attribute.
  sheet()->setAttribute(Qt::WA_StyledBackground, true);
  const QString radius = style == Style::Centered ? "border-radius: 12px;"
                                                  : "border-top-left-radius: 12px; border-top-right-radius: 12px;";
  sheet()->setStyleSheet(QString("#panelSheet { background: %1; %2 }").arg(kit::surfaceColor().name(), radius));
  if (content_ != nullptr) {
    content_->setParent(sheet());
    // setParent() hides a widget, so it has to be shown again.
    content_->show();
  }
}

BottomPanel* BottomPanel::show(QWidget* over, QWidget* content, int height, std::function<void()> dismissed,
                               Style style) {
  auto* panel = new BottomPanel(over, content, height, std::move(dismissed), style);
  panel->present();
  return panel;
}

BottomPanel* BottomPanel::current(QWidget* over) { return Overlay::newest<BottomPanel>(over); }

BottomPanel* BottomPanel::containing(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (auto* panel = qobject_cast<BottomPanel*>(w)) return panel;
  return nullptr;
}

// Centred, a height of 0 or less means the content's own, and 40 pixels of the window stay free:
// 700 asked for in a window 600 high gives 560. Along the bottom, the inset is added before the
// limit is applied.
int BottomPanel::sheetHeight(int) const {
  if (style_ == Style::Centered) {
    int h = height_ > 0 ? height_ : naturalSize(content_).height();
    return std::min(h, std::max(0, height() - 40));
  }
  return std::min(height_ + layout::bottomInset(), height());
}

QRect BottomPanel::sheetRect() const {
  if (style_ == Style::Centered) {
    int w = content_ ? naturalSize(content_).width() : width() - 40;
    // Content 500 wide in a window of 400 is narrowed to 380, leaving 10 on each side.
    w = std::min(w, width() - 20);
    int h = sheetHeight(w);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
  }
  int h = sheetHeight(width());
  return QRect(0, height() - h, width(), h);
}

void BottomPanel::layoutContent() {
  // The base class goes first, because the content is sized from the sheet's geometry.
  SheetOverlay::layoutContent();
  if (content_) {
    // Along the bottom, the content stays clear of the bottom inset.
    int inset = style_ == Style::Bottom ? layout::bottomInset() : 0;
    content_->setGeometry(0, 0, sheet()->width(), sheet()->height() - inset);
  }
}

QWidget* BottomPanel::initialFocus() { return content_ ? content_ : this; }

void BottomPanel::tappedOutside() {
  // The flag covers outside taps only; Escape and dismiss() still close the panel.
  if (tapOutside_) dismiss();
}

void BottomPanel::dismiss() {
  // Leaves the completion with the first call when a second one comes during closing.
  if (isClosing()) return;
  auto done = std::move(dismissed_);
  dismissed_ = nullptr;
  dismissOverlay(std::move(done));
}

void BottomPanel::animateIn() {
  if (style_ == Style::Bottom) {
    SheetOverlay::animateIn();
    return;
  }
  // Centred panels grow out of the middle while fading in.
  QRect end = sheet()->geometry();
  // Starts at a twentieth of the size around the same centre: a sheet of 400 by 200 begins as 20
  // by 10, offset 10 and 5 from the centre. The sheet must already be laid out, since its current
  // geometry is the end value.
  QRect start(end.center() - QPoint(end.width() / 40, end.height() / 40), end.size() / 20);
  auto* effect = new QGraphicsOpacityEffect(sheet());
  sheet()->setGraphicsEffect(effect);
  auto* group = new QParallelAnimationGroup(this);
  auto* grow = new QPropertyAnimation(sheet(), "geometry");
  grow->setStartValue(start);
  grow->setEndValue(end);
  grow->setDuration(ui::kTransitionMs + 50);
  grow->setEasingCurve(QEasingCurve::OutBack);
  auto* fade = new QPropertyAnimation(effect, "opacity");
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setDuration(ui::kTransitionMs + 50);
  group->addAnimation(grow);
  group->addAnimation(fade);
  // Clearing the effect also deletes it, so the sheet is no longer drawn through an offscreen
  // picture once it is fully opaque.
  connect(group, &QAbstractAnimation::finished, this, [this] { sheet()->setGraphicsEffect(nullptr); });
  sheet()->setGeometry(start);
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

void BottomPanel::animateOut(std::function<void()> done) {
  if (style_ == Style::Bottom) {
    SheetOverlay::animateOut(std::move(done));
    return;
  }
  // Calls Overlay directly, passing over SheetOverlay's way out.
  Overlay::animateOut(std::move(done));
}
