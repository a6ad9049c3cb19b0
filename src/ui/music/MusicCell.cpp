/*
 * Draws one row of a music table and reports taps on it. configure takes over a source's picture,
 * name, length and credit, and setSel sets the tick; both end in update, so paintEvent redraws
 * from the stored fields. The texts and the badge are child widgets, whereas picture, tick and
 * dividing line are painted. A press and release on the row emit tapped with the index last given
 * to configure; the badge emits badgeTapped instead.
 */
#include "music/MusicCell.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

#include "platform/media/Asset.h"
#include "widgets/ColorConfig.h"
#include "widgets/UiImages.h"

MusicCell::MusicCell(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kRowHeight);
  nameLabel_ = new QLabel(this);
  nameLabel_->setWordWrap(true);
  nameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  nameLabel_->setStyleSheet("color: white; font-size: 15px;");
  // Lets presses on the text through to the cell, so they count as taps on the row.
  nameLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  durationLabel_ = new QLabel(this);
  durationLabel_->setStyleSheet("color: rgba(255,255,255,150); font-size: 13px;");
  durationLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  btn_ = new QToolButton(this);
  btn_->setAutoRaise(true);
  btn_->setIconSize(QSize(50, 25));
  btn_->setFocusPolicy(Qt::NoFocus);
  btn_->setCursor(Qt::PointingHandCursor);
  btn_->hide();
  connect(btn_, &QToolButton::clicked, this,
          [this] { emit badgeTapped(cc_ ? QString::fromStdString(*cc_) : QString()); });
  layoutParts();
}

void MusicCell::layoutParts() {
  const int w = width();
  nameLabel_->setGeometry(120, 5, std::max(40, w - 170), 40);
  durationLabel_->setGeometry(120, 50, 100, 20);
  btn_->setGeometry(170, 50, 50, 25);
}

void MusicCell::resizeEvent(QResizeEvent*) { layoutParts(); }

// Fractions are cut off, so 65.9 gives 01:05. Negative, infinite and NaN lengths give 00:00.
QString MusicCell::lengthLabel(float seconds) {
  const long whole = seconds > 0 && std::isfinite(seconds) ? static_cast<long>(seconds) : 0;
  return QString::asprintf("%02ld:%02ld", (whole / 60) % 60, whole % 60);
}

// A file that cannot be opened counts as 0, not -1, so configure does not try it again.
float MusicCell::measure(const fyrnel::MusicSource& item) {
  auto file = item.fullurl();
  if (!file) return 0;
  auto asset = fyrnel::media::FileAsset::open(*file);
  return asset ? static_cast<float>(asset->duration()) : 0.0f;
}

void MusicCell::configure(fyrnel::MusicSource& item, int index, const QPixmap& thumbnail) {
  index_ = index;
  image_ = thumbnail;
  // Must be noted before the fallback fills image_, as paintEvent sizes icons and pictures
  // differently.
  imageIsIcon_ = image_.isNull();
  if (imageIsIcon_) image_ = ui::uiImage(QString::fromStdString(item.img.value_or("music.png")), 44);
  QString name = QString::fromStdString(item.name);
  nameLabel_->setText(name);
  // A length of -1 means not measured yet; the result is stored in the caller's source.
  if (item.dur == -1) item.dur = measure(item);
  durationLabel_->setText(lengthLabel(item.dur));
  setCredit(item.credit, item.cc);
  update();
}

void MusicCell::setSel(int sel) {
  sel_ = sel;
  update();
}

void MusicCell::setCredit(int credit, const std::optional<std::string>& cc) {
  credit_ = credit;
  cc_ = cc;
  if (credit == 1 || credit == 2) {
    btn_->setIcon(ui::uiIcon(credit == 1 ? "ccby.png" : "ccbysa.png"));
    btn_->show();
  } else {
    btn_->hide();
  }
}

QString MusicCell::nameText() const { return nameLabel_->text(); }
QString MusicCell::lengthText() const { return durationLabel_->text(); }
// Tests the button's own hidden flag, so the answer also holds before the cell is on screen.
bool MusicCell::badgeVisible() const { return !btn_->isHidden(); }

void MusicCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.fillRect(rect(), pressed_ ? QColor(48, 50, 62) : ColorConfig::mainColor());
  // Thumbnail: filled into its square and clipped.
  const QRect box(20, 5, 70, 70);
  QPainterPath clip;
  clip.addRoundedRect(box, 6, 6);
  p.save();
  p.setClipPath(clip);
  p.fillRect(box, QColor(42, 46, 58));
  if (!image_.isNull()) {
    // Pictures fill the square; a symbol sits in its middle.
    const QSize s = imageIsIcon_ ? image_.size().scaled(QSize(44, 44), Qt::KeepAspectRatio)
                                 : image_.size().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRect(box.center() - QPoint(s.width() / 2, s.height() / 2), s), image_);
  }
  // Ends the clip, without which the tick and the line would be cut away.
  p.restore();
  if (sel_ != 0) {
    p.drawPixmap(QRect(width() - 40, 35, 25, 25), ui::tinted(ui::uiImage("check.png", 25), ColorConfig::topBarTintColor()));
  }
  p.setPen(QColor(255, 255, 255, 28));
  p.drawLine(QPointF(120, height() - 0.5), QPointF(width(), height() - 0.5));
}

void MusicCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void MusicCell::mouseReleaseEvent(QMouseEvent* event) {
  // The highlight goes at any release, but tapped needs a left press that began here and ended
  // inside the row.
  const bool was = pressed_;
  pressed_ = false;
  update();
  if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped(index_);
}
