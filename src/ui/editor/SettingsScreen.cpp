/*
 * Builds the settings table and holds most edits back until Save. The constructor copies the
 * settings into working fields, the rows change those fields, and btnsave() moves them into
 * settings_ and emits signals that tell the listener what changed; Cancel just pops the screen, so
 * the working fields are dropped. The repeat switch is the exception: it is stored and announced
 * at once, and Cancel does not undo it. Feedback runs the desktop's mail tool as a separate
 * process, whose result comes back through mailFinished().
 */
#include "editor/SettingsScreen.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>

#include <sys/utsname.h>

#include "editor/AboutBox.h"
#include "editor/AppLinks.h"
#include "editor/TimeSliderPanel.h"
#include "widgets/TimeTexts.h"
#include "settings/Settings.h"
#include "widgets/Alert.h"
#include "widgets/BottomPanel.h"
#include "widgets/GroupedTable.h"
#include "widgets/NavigationStack.h"
#include "widgets/ProgressOverlay.h"
#include "widgets/Texts.h"
#include "widgets/ToggleSwitch.h"
#include "widgets/ValueSlider.h"

namespace {

// "Face Mode" rows and the face modes they stand for. This screen has always
// named the two square modes the other way round from the editor's menu (its
// "Headshot mode" is the face alone, its "Face mode" the head shot); users
// know the rows by these labels, so they stay.
constexpr fyrnel::FaceMode kRowFaceMode[3] = {fyrnel::FaceMode::Face, fyrnel::FaceMode::Headshot,
                                              fyrnel::FaceMode::WholePhoto};
// "Resolution" rows and the screen modes they stand for.
constexpr fyrnel::ScreenMode kRowScreenMode[3] = {fyrnel::ScreenMode::Square, fyrnel::ScreenMode::Landscape,
                                                  fyrnel::ScreenMode::Portrait};

}  // namespace

// settings_ is the screen's own copy, so the caller learns of changes only through the signals.
SettingsScreen::SettingsScreen(const fyrnel::MorphSettings& settings, QWidget* parent)
    : Screen(parent), settings_(settings) {
  setObjectName("SettingsScreen");
  // buildSections() reads these fields for the first check marks, switch states and times, so they
  // are filled before it runs.
  facemode_ = settings.faceMode();
  aligneyes_ = settings.face.alignEyes;
  edge_ = settings.face.edge;
  screenmode_ = settings.screenMode;
  keeptime_ = settings.keepTime;
  transtime_ = settings.transTime;

  setTitle(ui::L("Settings"));
  setRightButton(BarButton{ui::L("Save"), QString(), [this] { btnsave(); }});
  setLeftButton(BarButton{ui::L("Cancel"), QString(), [this] { btncancel(); }});

  table_ = new GroupedTable(this);
  table_->setObjectName("settingsTable");
  buildSections();
}

// Later calls address sections by fixed constants and rows by position, so adding or moving a
// section or row here means changing those indices too.
void SettingsScreen::buildSections() {
  const QString faceModes[3] = {ui::L("Headshot mode"), ui::L("Face mode"), ui::L("Full body mode")};
  int s = table_->addSection(ui::L("Face Mode"));
  baseop = s;
  for (int row = 0; row < 3; ++row) {
    TableRow r;
    r.title = faceModes[row];
    r.accessory = TableRow::Accessory::Checkmark;
    r.checked = kRowFaceMode[row] == facemode_;
    // The row is captured by value because the tap comes long after the loop has ended. The
    // handler changes only the check mark and the working field; settings_ keeps the old mode
    // until Save.
    r.onTap = [this, row] {
      setSel(row);
      facemode_ = kRowFaceMode[row];
    };
    table_->addRow(s, r);
  }

  s = table_->addSection(QString(),
                         ui::L("Turns and scales every face so that its eyes are level and in the same place."));
  TableRow align;
  align.title = ui::L("Align eyes");
  align.accessory = TableRow::Accessory::Switch;
  align.checked = aligneyes_;
  table_->addRow(s, align);
  alignEyesSwitch = table_->rowSwitch(s, 0);
  if (alignEyesSwitch != nullptr) {
    alignEyesSwitch->setObjectName("alignEyesSwitch");
    connect(alignEyesSwitch, &ToggleSwitch::toggled, this, [this](bool on) { aligneyes_ = on; });
  }
  // Where a crop reaches beyond its photo: the photo's edge blurred, or white.
  TableRow blur;
  blur.title = ui::L("Blur the edges");
  blur.accessory = TableRow::Accessory::Switch;
  blur.checked = edge_.kind == fyrnel::EdgeFillKind::Blur;
  table_->addRow(s, blur);
  blurEdgesSwitch = table_->rowSwitch(s, 1);
  if (blurEdgesSwitch != nullptr) {
    blurEdgesSwitch->setObjectName("blurEdgesSwitch");
    connect(blurEdgesSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
      // Toggling replaces the whole fill, so a loaded fill with other values is not restored by
      // switching off and on again. If the switch is left alone, edge_ stays as loaded and Save
      // reports no edge change.
      edge_ = on ? fyrnel::EdgeFill{} : fyrnel::EdgeFill{fyrnel::EdgeFillKind::Colour, 0xffffff};
    });
  }

  const QString resolutions[3] = {ui::L("Square"), ui::L("Landscape (16:9)"), ui::L("Portrait (9:16)")};
  s = table_->addSection(ui::L("Resolution"));
  for (int row = 0; row < 3; ++row) {
    TableRow r;
    r.title = resolutions[row];
    r.accessory = TableRow::Accessory::Checkmark;
    r.checked = kRowScreenMode[row] == screenmode_;
    r.onTap = [this, row] {
      checkScreenModeRow(row);
      screenmode_ = kRowScreenMode[row];
    };
    table_->addRow(s, r);
  }

  s = table_->addSection(ui::L("Timing"));
  TableRow repeat;
  repeat.title = ui::L("Repeatable");
  repeat.accessory = TableRow::Accessory::Switch;
  repeat.checked = settings_.repeatMode == fyrnel::RepeatMode::Loop;
  table_->addRow(s, repeat);
  warnningSwitch = table_->rowSwitch(s, 0);
  if (warnningSwitch != nullptr) {
    warnningSwitch->setObjectName("warnningSwitch");
    // The signal's bool is not used; btnWarnning() asks the switch for its state.
    connect(warnningSwitch, &ToggleSwitch::toggled, this, [this] { btnWarnning(); });
  }
  TableRow keep;
  keep.title = ui::L("Default keep time");
  keep.detail = ui::tenthsText(keeptime_);
  keep.accessory = TableRow::Accessory::Disclosure;
  // 0 stands for the keep time and 1 for the transform time in openSlider() and takeTime(). These
  // are not table rows: the two times sit in rows 1 and 2.
  keep.onTap = [this] { openSlider(0); };
  table_->addRow(s, keep);
  TableRow trans;
  trans.title = ui::L("Default transform time");
  trans.detail = ui::tenthsText(transtime_);
  trans.accessory = TableRow::Accessory::Disclosure;
  trans.onTap = [this] { openSlider(1); };
  table_->addRow(s, trans);

  s = table_->addSection(ui::L("Share"));
  table_->addRow(s, {ui::L("Rate us on the AppStore"), QString(), "like2.png", TableRow::Accessory::Disclosure, false,
                     nullptr, [this] { rate(); }});
  table_->addRow(s, {ui::L("Share with friends"), QString(), "share2.png", TableRow::Accessory::Disclosure, false,
                     nullptr, [this] { shareApp(); }});
  table_->addRow(s, {ui::L("Send feedback"), QString(), "email2.png", TableRow::Accessory::Disclosure, false,
                     nullptr, [this] { sendFeedback(); }});

  s = table_->addSection();
  table_->addRow(s, {ui::L("Privacy Policy"), QString(), "privacy.png", TableRow::Accessory::Disclosure, false,
                     nullptr, [this] { privacy(); }});
  table_->addRow(s, {ui::L("About Fyrnel"), QString(), "about.png", TableRow::Accessory::Disclosure, false, nullptr,
                     [this] { editor::showAbout(this); }});
}

void SettingsScreen::resizeEvent(QResizeEvent* event) {
  Screen::resizeEvent(event);
  table_->setGeometry(rect());
}

// Moves the check mark only; the tap handler sets facemode_ itself.
void SettingsScreen::setSel(int row) { table_->checkOnly(kFaceModeSection, row); }

void SettingsScreen::checkScreenModeRow(int row) { table_->checkOnly(kResolutionSection, row); }

// Stores and announces the repeat mode without waiting for Save. The emitted settings_ still holds
// the last saved times and modes, so pending edits in the working fields do not go out with it. A
// missing switch counts as off and gives EndOnLast.
void SettingsScreen::btnWarnning() {
  settings_.repeatMode = warnningSwitch != nullptr && warnningSwitch->isChecked() ? fyrnel::RepeatMode::Loop
                                                                                  : fyrnel::RepeatMode::EndOnLast;
  emit settingsChanged(settings_);
  // The morph's length follows at once.
  emit repeatModeChanged();
}

void SettingsScreen::btncancel() {
  if (navigationStack() != nullptr) navigationStack()->pop();
}

void SettingsScreen::btnsave() {
  // The old values are taken before settings_ is changed, as they decide below whether the
  // placement signal is needed.
  const fyrnel::FaceMode oldFace = settings_.faceMode();
  const bool oldAlign = settings_.face.alignEyes;
  const fyrnel::ScreenMode oldScreen = settings_.screenMode;
  settings_.keepTime = keeptime_;
  settings_.transTime = transtime_;
  // Sent on every save, even when nothing changed. At this point settings_ has the new times but
  // still the old face mode, screen mode, eye alignment and edge; the two signals below carry
  // those.
  emit settingsChanged(settings_);
  if (oldFace != facemode_ || oldScreen != screenmode_ || aligneyes_ != oldAlign) {
    settings_.setFaceMode(facemode_);
    settings_.screenMode = screenmode_;
    settings_.face.alignEyes = aligneyes_;
    // The third argument tells whether the screen mode stayed the same: going from Square to
    // Portrait sends false, while changing only the eye alignment sends true.
    emit placementSaved(screenmode_, facemode_, screenmode_ == oldScreen, aligneyes_);
  }
  // Checked apart from the placement, so a change of edge alone emits edgeSaved without
  // placementSaved.
  if (edge_ != settings_.face.edge) {
    settings_.face.edge = edge_;
    emit edgeSaved(edge_);
  }
  // Popping comes last, so that every signal goes out while the screen is still in place.
  if (navigationStack() != nullptr) navigationStack()->pop();
}

// Opens the slider on the working value, so opening it again before Save shows the time picked
// last, not the saved one. Each timeChanged goes straight to takeTime().
void SettingsScreen::openSlider(int index) {
  auto* panel = new TimeSliderPanel(index == 0 ? keeptime_ : transtime_, index);
  connect(panel, &TimeSliderPanel::timeChanged, this, [this, index](float seconds) { takeTime(index, seconds); });
  BottomPanel::show(this, panel, TimeSliderPanel::kPanelHeight);
}

void SettingsScreen::takeTime(int index, float value) {
  // The Repeatable switch holds row 0 of this section, so index 0 maps to row 1 and index 1 to row
  // 2.
  table_->setDetailText(kTimingSection, index == 0 ? 1 : 2, ui::tenthsText(value));
  if (index == 0) keeptime_ = value;
  else transtime_ = value;
}

void SettingsScreen::rate() {
  const QString url = editor::appLinks().rateURL;
  if (!url.isEmpty()) QDesktopServices::openUrl(QUrl(url));
}

// Sharing here means putting the store link on the clipboard. Without a link the clipboard is left
// as it was and no message appears.
void SettingsScreen::shareApp() {
  const QString url = editor::appLinks().storeURL;
  if (url.isEmpty()) return;
  QApplication::clipboard()->setText(url);
  ProgressOverlay::show(this)->dismissWithSuccess(ui::L("Link copied"), 800);
}

void SettingsScreen::privacy() {
  const QString url = editor::appLinks().privacyURL;
  if (!url.isEmpty()) QDesktopServices::openUrl(QUrl(url));
}

// Tells only whether the xdg-email tool is on the search path, not whether a mail program is set
// up behind it.
bool SettingsScreen::canSendMail() { return !QStandardPaths::findExecutable("xdg-email").isEmpty(); }

// Each value has a fallback: the display name wins over the application name, an empty version
// becomes 0.1.0, and the machine name, such as x86_64, comes from Qt when uname() fails.
QString SettingsScreen::feedbackBody() {
  QString name = QCoreApplication::applicationName();
  if (QString display = QGuiApplication::applicationDisplayName(); !display.isEmpty()) name = display;
  QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) version = "0.1.0";
  struct utsname u {};
  const QString machine = ::uname(&u) == 0 ? QString::fromLocal8Bit(u.machine) : QSysInfo::currentCpuArchitecture();
  // The buffers behind qPrintable() live only until the end of this statement, so they must not be
  // kept in pointers beforehand.
  return QString::asprintf("Product: %s <p> Version:%s <p> Device model:%s<p> Operating system:%s<p> Comments:<p><br>",
                           qPrintable(name), qPrintable(version), qPrintable(machine),
                           qPrintable(QSysInfo::prettyProductName()));
}

void SettingsScreen::sendFeedback() {
  if (!canSendMail()) return;  // no mail on this desktop: the row does nothing
  const QString to = editor::appLinks().supportEmail;
  if (to.isEmpty()) return;
  nm = 1;
  auto* mail = new QProcess(this);
  QPointer<SettingsScreen> self(this);
  connect(mail, &QProcess::finished, this, [self, mail](int code, QProcess::ExitStatus status) {
    // Deletion is deferred because the process is still emitting this signal.
    mail->deleteLater();
    if (self) self->mailFinished(status == QProcess::NormalExit && code == 0);
  });
  connect(mail, &QProcess::errorOccurred, this, [self, mail](QProcess::ProcessError error) {
    // A process that never starts emits no finished(), so that case is reported from here. A crash
    // emits both signals; leaving it to the handler above keeps mailFinished() from running twice
    // and the process from being released twice.
    if (error != QProcess::FailedToStart) return;
    mail->deleteLater();
    if (self) self->mailFinished(false);
  });
  // Arguments go to the tool as they are: no shell is involved.
  mail->start(QStandardPaths::findExecutable("xdg-email"),
              {"--utf8", "--subject", ui::L("General Feedback"), "--body", feedbackBody(), to});
}

void SettingsScreen::mailFinished(bool started) {
  emit feedbackFinished(started);
  // sendFeedback() sets nm to 1 and the first result clears it, so a further result without a new
  // send still emits feedbackFinished but shows no alert.
  if (nm != 1) return;
  nm = 0;
  // The desktop's mail program now has the message; whether it is sent is
  // its business. Only a mail that could not be handed over is reported.
  if (!started) Alert::show(this, QString(), ui::L("Message send failed"), {ui::L("OK")});
}
