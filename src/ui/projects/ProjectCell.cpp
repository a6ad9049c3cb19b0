/*
 * Draws one row of the project browser and turns taps on it into signals. setName fills the row:
 * it reads the cover, its time text and the summary from the store, lets projectCellText make the
 * label texts, then lays out and styles the labels. layoutRow works from the current width and
 * runs again on each resize. A left press marks the row as selected, paintEvent shows that as a
 * black background, and the release clears it and may report a tap. The two buttons send the
 * stored name through signals of their own.
 */
#include "projects/ProjectCell.h"

#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "strip/FacePixmap.h"
#include "widgets/ButtonTips.h"
#include "widgets/ColorConfig.h"
#include "widgets/UiImages.h"

// The cover: the picture scaled to fit, inside rounded corners.
class ProjectCover : public QWidget {
 public:
  explicit ProjectCover(QWidget* parent) : QWidget(parent) {}
  void setPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
  }
  const QPixmap& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 30, 30);
    p.setClipPath(clip);
    // The faint fill shows beside a picture of another shape and is all there is to see without a
    // picture.
    p.fillRect(rect(), QColor(255, 255, 255, 20));
    if (!picture_.isNull()) {
      // The whole picture stays visible and centred: one of 200 by 100 in a cover of 110 by 110
      // becomes 110 by 55, drawn at x 0 and y 27.
      QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
      p.drawPixmap(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted),
                   picture_);
    }
  }

 private:
  QPixmap picture_;
};

namespace {

// The picture's name selects both the icon and the tool tip. The parent owns the button.
QToolButton* rowButton(QWidget* parent, const QString& picture, const QString& objectName) {
  auto* b = new QToolButton(parent);
  b->setObjectName(objectName);
  b->setIcon(ui::uiIcon(picture));
  b->setToolTip(ui::pictureTip(picture));
  b->setIconSize(QSize(25, 25));
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet("QToolButton { border: none; background: transparent; border-radius: 12px; }"
                   "QToolButton:pressed { background: rgba(255,255,255,60); }");
  return b;
}

}  // namespace

ProjectCell::ProjectCell(int screenWidth, QWidget* parent)
    : QWidget(parent),
      imv_(new ProjectCover(this)),
      lab_(new QLabel(this)),
      dateLabel_(new QLabel(this)),
      durationLabel_(new QLabel(this)),
      nameLabel_(new QLabel(this)),
      btn_(rowButton(this, "delproj.png", "moreButton")),
      delbtn_(rowButton(this, "editproj.png", "editButton")) {
  setObjectName("ProjectCell");
  resize(screenWidth, 90);

  auto* shadow = new QGraphicsDropShadowEffect(imv_);
  QColor tint = ColorConfig::mainTintColor();
  tint.setAlphaF(0.8);
  shadow->setColor(tint);
  shadow->setOffset(2, 2);
  shadow->setBlurRadius(6);  // a shadow radius of 3 as a blur radius
  imv_->setGraphicsEffect(shadow);

  durationLabel_->setAlignment(Qt::AlignCenter);
  // The length sits on the cover's lower edge: a soft shadow keeps it legible.
  auto* textShadow = new QGraphicsDropShadowEffect(durationLabel_);
  textShadow->setColor(QColor(0, 0, 0, 220));
  textShadow->setOffset(0, 0);
  textShadow->setBlurRadius(6);
  durationLabel_->setGraphicsEffect(textShadow);
  lab_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  dateLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lab_->setObjectName("lab");
  dateLabel_->setObjectName("dateLabel");
  durationLabel_->setObjectName("durationLabel");
  nameLabel_->setObjectName("projectName");
  nameLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont nameFont = nameLabel_->font();
  nameFont.setPixelSize(14);
  nameFont.setWeight(QFont::DemiBold);
  nameLabel_->setFont(nameFont);
  nameLabel_->setStyleSheet("color: white; background: transparent;");
  styleLabels();

  // Both handlers read name_ when the click comes, so they stay right after setName gives the row
  // another project. They send the stored name, not the one shown.
  connect(btn_, &QToolButton::clicked, this, [this] { emit moreTapped(QString::fromStdString(name_)); });
  connect(delbtn_, &QToolButton::clicked, this, [this] { emit projectChosen(QString::fromStdString(name_)); });
  // A hidden widget gets its resize event only when it is shown, so the first placement is made
  // here.
  layoutRow();
}

const QPixmap& ProjectCell::cover() const { return imv_->picture(); }

void ProjectCell::setName(const std::string& name) {
  name_ = name;
  const fyrnel::ProjectStore store(fyrnel::paths::documentsDir());
  std::string ptm;
  // This call also supplies ptm, so it has to come before projectCellText.
  fyrnel::Image cover = store.cover(name, ptm);
  imv_->setPicture(ui::pixmapFromImage(cover));
  texts_ = projectsui::projectCellText(name, ptm, store.summary(name));
  lab_->setText(texts_.lab);
  dateLabel_->setText(texts_.dateLabel);
  durationLabel_->setText(texts_.durationLabel);
  shownName_ = QString::fromStdString(fyrnel::ProjectStore::displayName(name));
  nameLabel_->setToolTip(shownName_);
  // layoutRow elides shownName_ and styleLabels reads texts_.highlighted, so both come after those
  // are set.
  layoutRow();
  styleLabels();
}

// Runs once from the constructor, when texts_ still has its defaults and the backgrounds are
// transparent, and again after each setName.
void ProjectCell::styleLabels() {
  const QString back = texts_.highlighted
                           ? QString("background: %1; border-radius: 5px; padding: 0 6px;")
                                 .arg(ColorConfig::mainTintColor().name())
                           : QString("background: transparent;");
  lab_->setStyleSheet("color: white; font-size: 14px; " + back);
  dateLabel_->setStyleSheet("color: white; font-size: 14px; " + back);
  durationLabel_->setStyleSheet("color: white; font-size: 12px; font-weight: 600; background: transparent;");
}

void ProjectCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutRow();
}

// The texts keep 20 pixels free at the right: in a row 400 wide they are 230 wide and run from 150
// to 380, and delbtn_ ends at 380 too. The length covers the lowest 20 pixels of the cover.
void ProjectCell::layoutRow() {
  const int w = width();
  imv_->setGeometry(20, 20, 110, 110);
  durationLabel_->setGeometry(20, 110, 110, 20);
  durationLabel_->raise();
  lab_->setGeometry(150, 20, w - 170, 30);
  dateLabel_->setGeometry(150, 50, w - 170, 30);
  // The width has to be set before the name is elided, as it is the limit. Eliding starts from
  // shownName_ and not from the label's text, so a row that grows wider gets the full name back.
  nameLabel_->setGeometry(150, 78, w - 170, 24);
  // A long name keeps its beginning and end; the tool tip has all of it.
  nameLabel_->setText(nameLabel_->fontMetrics().elidedText(shownName_, Qt::ElideMiddle, nameLabel_->width()));
  btn_->setGeometry(w - 100, 105, 25, 25);
  delbtn_->setGeometry(w - 45, 105, 25, 25);
}

void ProjectCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A hairline between rows.
  p.fillRect(QRect(20, height() - 1, width() - 40, 1), QColor(255, 255, 255, 22));
  if (!selected_) return;
  // Children are painted after their parent, so the black hides the hairline but not the cover,
  // the labels or the buttons.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawRoundedRect(QRectF(rect()), 10, 10);
}

void ProjectCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  selected_ = true;
  update();
}

// Qt sends the release to the widget that took the press, even when the pointer has left it.
// Dragging off the row therefore clears the selection without reporting a tap.
void ProjectCell::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !selected_) return;
  selected_ = false;
  update();
  if (rect().contains(event->position().toPoint())) emit rowTapped(this);
}
