/*
 * Paints a row of equally wide titles and turns clicks and arrow keys into a selection. A press
 * remembers its segment, and a release on the same one calls tap(), as the arrow keys do directly.
 * Only tap() emits the change signal. Painting and hit testing both use segmentRect(), so the
 * drawn and clickable areas agree.
 */
#include "widgets/SegmentedControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "widgets/KitStyle.h"

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent),
      background_(255, 255, 255, 40),
      selectedColour_(kit::tintColor()),
      text_(255, 255, 255, 200),
      selectedText_(Qt::white) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setTitles(titles);
}

void SegmentedControl::setTitles(const QStringList& titles) {
  titles_ = titles;
  // A selection past the new end falls back to the first segment: index 3 with two new titles
  // becomes 0, and with no titles it stays -1.
  if (selected_ >= count()) selected_ = -1;
  if (selected_ < 0 && count() > 0) selected_ = 0;
  updateGeometry();
  update();
}

void SegmentedControl::setSelectedIndex(int index) {
  // -1 is accepted and clears the selection; other indexes out of range are ignored.
  if (index < -1 || index >= count()) return;
  selected_ = index;
  update();
}

void SegmentedControl::tap(int index) {
  if (index < 0 || index >= count() || !isEnabled()) return;
  bool changed = index != selected_;
  selected_ = index;
  update();
  // Emitted after selected_ is updated, so slots read the new index; choosing the current segment
  // again emits nothing.
  if (changed) emit selectedIndexChanged(index);
}

QRect SegmentedControl::segmentRect(int index) const {
  if (index < 0 || index >= count()) return {};
  const int n = count();
  // Multiplying before dividing spreads the rounding: width 100 with three segments gives edges 0,
  // 33, 66 and 100, with no gap or overlap.
  int x0 = width() * index / n;
  int x1 = width() * (index + 1) / n;
  return QRect(x0, 0, x1 - x0, height());
}

void SegmentedControl::setFontPixelSize(int size) {
  fontSize_ = size;
  updateGeometry();
  update();
}

void SegmentedControl::setFullyRounded(bool on) {
  fullyRounded_ = on;
  update();
}

void SegmentedControl::setColors(const QColor& background, const QColor& selected, const QColor& text,
                                 const QColor& selectedText) {
  background_ = background;
  selectedColour_ = selected;
  text_ = text;
  selectedText_ = selectedText;
  update();
}

QSize SegmentedControl::sizeHint() const {
  QFontMetrics fm(kit::font(fontSize_, QFont::DemiBold));
  int widest = 0;
  for (const QString& t : titles_) widest = std::max(widest, fm.horizontalAdvance(t));
  // Segments share one width, so the widest title sets it for the whole row.
  return QSize(std::max(1, count()) * (widest + 28), std::max(28, fm.height() + 12));
}

QSize SegmentedControl::minimumSizeHint() const { return QSize(count() * 30, 22); }

int SegmentedControl::indexAt(QPoint pos) const {
  for (int i = 0; i < count(); ++i)
    if (segmentRect(i).contains(pos)) return i;
  return -1;
}

void SegmentedControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const qreal radius = fullyRounded_ ? all.height() / 2 : 7;
  p.setPen(Qt::NoPen);
  p.setBrush(background_);
  p.drawRoundedRect(all, radius, radius);
  if (selected_ >= 0) {
    QRectF sel = QRectF(segmentRect(selected_)).adjusted(2, 2, -2, -2);
    // The selection is inset by 2, so its radius is 2 smaller to keep the corners parallel to the
    // outline.
    qreal r = std::max<qreal>(0, radius - 2);
    p.setBrush(isEnabled() ? selectedColour_ : selectedColour_.darker(150));
    p.drawRoundedRect(sel, r, r);
  }
  if (pressed_ >= 0 && pressed_ != selected_) {
    p.setBrush(QColor(255, 255, 255, 30));
    p.drawRoundedRect(QRectF(segmentRect(pressed_)).adjusted(2, 2, -2, -2), radius - 2, radius - 2);
  }
  // Dividers between unselected neighbours.
  p.setBrush(QColor(255, 255, 255, 45));
  for (int i = 1; i < count(); ++i) {
    // Skips the dividers on both sides of the selection: with segment 1 of four selected, only the
    // one before segment 3 is drawn.
    if (i == selected_ || i - 1 == selected_) continue;
    QRect r = segmentRect(i);
    p.drawRect(QRectF(r.left() - 0.5, height() * 0.25, 1, height() * 0.5));
  }
  for (int i = 0; i < count(); ++i) {
    p.setFont(kit::font(fontSize_, i == selected_ ? QFont::DemiBold : QFont::Normal));
    p.setPen(i == selected_ ? selectedText_ : text_);
    QRect r = segmentRect(i).adjusted(4, 0, -4, 0);
    p.drawText(r, Qt::AlignCenter, p.fontMetrics().elidedText(titles_[i], Qt::ElideRight, r.width()));
  }
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kit::tintColor().lighter(140), 1.5));
    p.drawRoundedRect(all, radius, radius);
  }
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
  pressed_ = indexAt(event->position().toPoint());
  update();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent* event) {
  int at = indexAt(event->position().toPoint());
  int was = pressed_;
  // Cleared before tap(), so the pressed highlight is gone by the time slots run; releasing on
  // another segment chooses nothing.
  pressed_ = -1;
  update();
  if (at >= 0 && at == was) tap(at);
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
  // With nothing selected, Right picks segment 0. At either end the key goes to the base class
  // instead of wrapping round.
  if (event->key() == Qt::Key_Left && selected_ > 0) tap(selected_ - 1);
  else if (event->key() == Qt::Key_Right && selected_ + 1 < count()) tap(selected_ + 1);
  else QWidget::keyPressEvent(event);
}
