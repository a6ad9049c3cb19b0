#pragma once
// The time tool: keep time and transform time of every face, shown in a
// bottom pop-up panel 160 high. Every move of a slider is reported at once
// (keepTimeChanged, transformTimeChanged, in seconds); "Done" reports done().
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "faces/FaceTools.h"

class ValueSlider;

class TimingPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kMinTime = 0.1;
  static constexpr double kMaxTime = 10.0;

  TimingPanel(float keepSeconds, float transformSeconds, QWidget* parent = nullptr);

  static TimingPanel* showPanel(QWidget* over, float keepSeconds, float transformSeconds);

  float keepSeconds() const { return keepSeconds_; }
  float transformSeconds() const { return transformSeconds_; }
  ValueSlider* keepSlider() const { return keepSlider_; }
  ValueSlider* transformSlider() const { return transformSlider_; }
  QPushButton* btndone() const { return btndone_; }
  QLabel* keepValueLabel() const { return keepValueLabel_; }
  QLabel* transformValueLabel() const { return transformValueLabel_; }

  void onKeepSlider();
  void onTransformSlider();
  void ondone();

 signals:
  void keepTimeChanged(float seconds);
  void transformTimeChanged(float seconds);
  void done();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  float keepSeconds_;
  float transformSeconds_;
  QPushButton* btndone_;
  ValueSlider* keepSlider_;
  ValueSlider* transformSlider_;
  QLabel* keepValueLabel_;
  QLabel* transformValueLabel_;
  QLabel* titleLabel_;
  QLabel* keepCaption_;
  QLabel* transformCaption_;
};
