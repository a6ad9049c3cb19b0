#pragma once
// The crop tool: a slider for the selected face's crop ratio, shown in a
// bottom pop-up panel 160 high. Every move of the slider is reported at once
// (ratioChanged); "Done" reports done().
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "faces/FaceTools.h"
#include "settings/Settings.h"

class ValueSlider;

class CropPanel : public QWidget {
  Q_OBJECT
 public:
  // The slider runs over the face mode's crop range (cropmin..cropmax).
  CropPanel(float nnvalue, const fyrnel::FaceModeCrop& mode, QWidget* parent = nullptr);

  // Shows a crop tool in a bottom panel over the window of `over`.
  static CropPanel* showPanel(QWidget* over, float nnvalue, const fyrnel::FaceModeCrop& mode);

  float nnvalue() const { return nnvalue_; }
  ValueSlider* slider() const { return slider_; }
  QPushButton* btndone() const { return btndone_; }
  QLabel* titleLabel() const { return titleLabel_; }
  QLabel* ratioLabel() const { return ratioLabel_; }

  void sliderChanged();
  void ondone();

 signals:
  void ratioChanged(float ratio);
  void done();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  float nnvalue_;
  QPushButton* btndone_;
  ValueSlider* slider_;
  QLabel* titleLabel_;
  QLabel* ratioLabel_;
};
