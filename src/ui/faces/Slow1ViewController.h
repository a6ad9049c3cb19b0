#pragma once
// The time tool: keep time and transform time of every face, shown in a
// bottom pop-up panel 160 high. Every move of a slider is reported to the
// hardlink at once: index 3 for the keep time, 4 for the transform time
// (sender the slider: its value() is the time in seconds); "Done" reports 2.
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

  static Slow1ViewController* showPanel(QWidget* over, facetools::SubEventHandler hardlink, float nnvalue1,
                                        float nnvalue2);

  float nnvalue1() const { return nnvalue1_; }
  float nnvalue2() const { return nnvalue2_; }
  void setHardlink(facetools::SubEventHandler handler) { hardlink_ = std::move(handler); }
  ValueSlider* slider1() const { return slider1_; }
  ValueSlider* slider2() const { return slider2_; }
  QPushButton* btndone() const { return btndone_; }
  QLabel* text1() const { return text1_; }
  QLabel* text2() const { return text2_; }

  void onslider1();
  void onslider2();
  void ondone();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  float nnvalue1_;
  float nnvalue2_;
  facetools::SubEventHandler hardlink_;
  QPushButton* btndone_;
  ValueSlider* slider1_;
  ValueSlider* slider2_;
  QLabel* text1_;
  QLabel* text2_;
  QLabel* text3_;
  QLabel* text4_;
  QLabel* text5_;
};
