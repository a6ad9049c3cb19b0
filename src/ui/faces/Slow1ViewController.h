#pragma once
// The time tool: keep time and transform time of every face, shown in a
// bottom pop-up panel 160 high. Every move of a slider is reported at once
// (keepTimeChanged, transformTimeChanged, in seconds); "Done" reports done().
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "faces/FaceTools.h"

class ValueSlider;

class Slow1ViewController : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinTime = 0.1;
  static constexpr double kMaxTime = 10.0;

  Slow1ViewController(float nnvalue1, float nnvalue2, QWidget* parent = nullptr);

  static Slow1ViewController* showPanel(QWidget* over, float nnvalue1, float nnvalue2);

  float nnvalue1() const { return nnvalue1_; }
  float nnvalue2() const { return nnvalue2_; }
  ValueSlider* slider1() const { return slider1_; }
  ValueSlider* slider2() const { return slider2_; }
  QPushButton* btndone() const { return btndone_; }
  QLabel* text1() const { return text1_; }
  QLabel* text2() const { return text2_; }

  void onslider1();
  void onslider2();
  void ondone();

 signals:
  void keepTimeChanged(float seconds);
  void transformTimeChanged(float seconds);
  void done();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  float nnvalue1_;
  float nnvalue2_;
  QPushButton* btndone_;
  ValueSlider* slider1_;
  ValueSlider* slider2_;
  QLabel* text1_;
  QLabel* text2_;
  QLabel* text3_;
  QLabel* text4_;
  QLabel* text5_;
};
