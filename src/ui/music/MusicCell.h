#pragma once
// One row of a music list (82 high): thumbnail, name, length, check mark of
// the selected entry and the licence badge.
//
//   thumbnail 70 x 70 at (20, 5), filled and clipped; name from x 120,
//   (width - 170) wide, 40 high, wrapping; length at (120, 50, 100, 20);
//   check mark 25 x 25 at (width - 40, 35); badge 50 x 25 at (170, 50).
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "audio/MusicSource.h"

class QLabel;
class QToolButton;

class MusicCell : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 82;

  explicit MusicCell(QWidget* parent = nullptr);

  // Shows the item; measures its length first when it is unmeasured (-1),
  // storing the result in the item.
  void configure(fyrnel::MusicSource& item, int index, const QPixmap& thumbnail);
  // 1 shows the check mark.
  void setSel(int sel);
  bool isSel() const { return sel_ != 0; }
  // The badge of credit 1 ("ccby.png") or 2 ("ccbysa.png"); 0 hides it.
  void setCredit(int credit, const std::optional<std::string>& cc);

  int index() const { return index_; }
  int credit() const { return credit_; }
  std::optional<std::string> cc() const { return cc_; }
  QString nameText() const;
  QString lengthText() const;
  bool badgeVisible() const;
  // True when a picture of the source (not the kind's symbol) is shown.
  bool showsPicture() const { return !imageIsIcon_ && !image_.isNull(); }
  QToolButton* badge() const { return btn_; }

  // "%02ld:%02ld": whole minutes modulo 60 and seconds.
  static QString lengthLabel(float seconds);
  // The length of a source file (asset duration), 0 when it cannot be read.
  static float measure(const fyrnel::MusicSource& item);

 signals:
  void tapped(int index);
  // The licence badge was tapped; `cc` is the credit's address (may be empty).
  void badgeTapped(const QString& cc);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void layoutParts();

  QPixmap image_;
  bool imageIsIcon_ = true;
  QLabel* nameLabel_;
  QLabel* durationLabel_;
  QToolButton* btn_;
  int sel_ = 0;
  int index_ = -1;
  int credit_ = 0;
  std::optional<std::string> cc_;
  bool pressed_ = false;
};
