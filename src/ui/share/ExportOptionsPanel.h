#pragma once
// The export options: the kind of output (the movie formats' output types),
// the frame size (the screen mode's usual one or a short side, shown with the
// pixels it gives in the project's screen mode), the frame rate, the constant
// quality (the codec's range, its usual value to start; not offered for PNG
// frames and GIFs) and the pace of the transitions. Every change is
// announced with the whole new value; the owner keeps it (the preferences)
// and applies it. "Done" asks to close. Main thread only.
#include <QWidget>

#include "share/ExportOptions.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

class ExportOptionsPanel : public QWidget {
  Q_OBJECT
 public:
  // `screenMode`: the project's, for the sizes shown.
  ExportOptionsPanel(const ExportOptions& options, fyrnel::ScreenMode screenMode, QWidget* parent = nullptr);

  const ExportOptions& options() const { return options_; }

  QComboBox* formatBox() const { return format_; }
  QComboBox* sizeBox() const { return size_; }
  QComboBox* rateBox() const { return rate_; }
  QSpinBox* qualityBox() const { return quality_; }
  QComboBox* easeBox() const { return ease_; }
  QPushButton* doneButton() const { return done_; }

  QSize sizeHint() const override { return {340, 380}; }

 signals:
  void optionsChanged(const ExportOptions& options);
  void doneClicked();

 private:
  void showOptions();
  void takeChoices();

  ExportOptions options_;
  fyrnel::ScreenMode screenMode_;
  bool showing_ = false;  // the boxes are being set from options_
  QComboBox* format_;
  QComboBox* size_;
  QComboBox* rate_;
  QSpinBox* quality_;
  QLabel* qualityNote_;
  QComboBox* ease_;
  QPushButton* done_;
};
