/*
 * Fills a main window with docks, menus and a tool bar around an existing editor. Menus and tool
 * bar take their commands from the editor's one set of actions, so a command's text and enabled
 * state agree wherever it appears. The docks work on the editor or its document, and edits made in
 * the Face dock are saved through the editor. The saved layout is restored last, because Qt
 * matches it to docks and tool bars by object name and they have to exist by then.
 */
#include "docks/MainWindowSetup.h"

#include <QAction>
#include <QDesktopServices>
#include <QDockWidget>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QUndoView>
#include <QUrl>

#include "docks/FaceDock.h"
#include "docks/FacesDock.h"
#include "docks/ProjectDock.h"
#include "document/ProjectDocument.h"
#include "editor/EditorActions.h"
#include "editor/EditorScreen.h"
#include "platform/Paths.h"
#include "project/ProjectStore.h"
#include "widgets/ResourceJson.h"
#include "widgets/Texts.h"

namespace docks {

namespace {

using Id = EditorActions::Id;

// The menu borrows the actions: adding one does not pass on ownership, so the same action can sit
// in a menu and the tool bar.
void addAll(QMenu* menu, EditorActions& actions, std::initializer_list<Id> ids) {
  for (Id id : ids) menu->addAction(actions.action(id));
}

// Open Recent: the newest projects of the store, read each time the menu opens.
void fillRecent(QMenu* menu, EditorScreen* editor) {
  // Clearing deletes the actions the menu created itself, and their connections with them, so
  // repeated openings do not pile up entries.
  menu->clear();
  const std::vector<std::string> names = fyrnel::ProjectStore(fyrnel::paths::documentsDir()).list();
  constexpr std::size_t kRecent = 10;
  for (std::size_t i = 0; i < names.size() && i < kRecent; ++i) {
    const std::string name = names[i];
    QAction* a = menu->addAction(QString::fromStdString(fyrnel::ProjectStore::displayName(name)));
    // The name is captured by value because the list is gone when an entry is chosen. It is the
    // stored name that loads the project; the display name is just the label.
    QObject::connect(a, &QAction::triggered, editor, [editor, name] { editor->loadProject(name); });
  }
  // The greyed entry is a placeholder, cleared at the next opening.
  if (menu->isEmpty()) menu->addAction(ui::L("No projects yet"))->setEnabled(false);
}

// Help ▸ Website and Report a problem, from the resources' config.json; none
// while the address there is empty.
void addLink(QMenu* menu, const QString& text, const QString& key) {
  // A missing key reads as an empty string too, and then no entry is added.
  const QString url = ui::resourceJsonObject("config.json").value(key).toString();
  if (url.isEmpty()) return;
  QAction* a = menu->addAction(text);
  a->setObjectName(key);
  QObject::connect(a, &QAction::triggered, a, [url] { QDesktopServices::openUrl(QUrl(url)); });
}

}  // namespace

Furniture furnishMainWindow(QMainWindow& window, EditorScreen& editor, const QByteArray& state) {
  EditorActions& actions = *editor.actions();
  Furniture f;
  window.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);

  // --- docks ------------------------------------------------------------------
  f.faces = new FacesDock(editor.document(), actions, &window);
  f.face = new FaceDock(editor.document(), actions, &window);
  f.project = new ProjectDock(editor, &window);
  f.history = new QDockWidget(ui::L("History"), &window);
  f.history->setObjectName("historyDock");
  // The view follows the document's own undo stack, so a drag of several faces, grouped as a
  // macro, is one line here.
  auto* undoView = new QUndoView(&editor.document().undoStack(), f.history);
  undoView->setObjectName("historyView");
  undoView->setEmptyLabel(ui::L("<opened>"));
  undoView->setAccessibleName(ui::L("History"));
  undoView->setAccessibleDescription(ui::L("The edits of the project; choose one to go back to it"));
  f.history->setWidget(undoView);
  // An edit in a dock is kept as an edit in the editor is.
  QObject::connect(f.face, &FaceDock::edited, &editor, [&editor] { editor.saveProject(); });
  window.addDockWidget(Qt::BottomDockWidgetArea, f.faces);
  window.addDockWidget(Qt::RightDockWidgetArea, f.face);
  window.addDockWidget(Qt::RightDockWidgetArea, f.project);
  window.addDockWidget(Qt::RightDockWidgetArea, f.history);
  // Both share one place as tabs; they have to be in the window before this call.
  window.tabifyDockWidget(f.project, f.history);
  f.face->raise();

  // --- menus ------------------------------------------------------------------
  QMenuBar* bar = window.menuBar();
  QMenu* file = bar->addMenu(ui::L("&File"));
  QMenu* newMenu = file->addMenu(ui::L("&New"));
  newMenu->setObjectName("menuNew");
  addAll(newMenu, actions, {Id::NewPortrait, Id::NewLandscape, Id::NewHeadshot});
  file->addAction(actions.action(Id::Open));
  QMenu* recent = file->addMenu(ui::L("Open &Recent"));
  recent->setObjectName("menuRecent");
  QObject::connect(recent, &QMenu::aboutToShow, recent, [recent, e = &editor] { fillRecent(recent, e); });
  // Filled once now as well, so the submenu has an entry before it is first opened.
  fillRecent(recent, &editor);
  file->addSeparator();
  addAll(file, actions, {Id::Save, Id::SaveAs, Id::Rename, Id::Duplicate, Id::DeleteProject});
  file->addSeparator();
  addAll(file, actions, {Id::AddPhotos, Id::FromCamera, Id::FromGallery});
  file->addSeparator();
  addAll(file, actions, {Id::ExportMovie, Id::ExportGif, Id::ExportFrames, Id::Share});
  file->addSeparator();
  file->addAction(actions.action(Id::Quit));

  QMenu* edit = bar->addMenu(ui::L("&Edit"));
  addAll(edit, actions, {Id::Undo, Id::Redo});
  edit->addSeparator();
  addAll(edit, actions, {Id::EditPoints, Id::Mirror, Id::Crop, Id::Timing, Id::DeleteFace});
  edit->addSeparator();
  addAll(edit, actions, {Id::MoveToStart, Id::MoveToEnd, Id::SortByDate, Id::AverageFace});
  edit->addSeparator();
  addAll(edit, actions, {Id::MovieOptions, Id::Preferences});

  QMenu* view = bar->addMenu(ui::L("&View"));
  addAll(view, actions, {Id::PlayPause, Id::PreviousFace, Id::NextFace, Id::CaptureFrame});
  view->addSeparator();
  QMenu* modes = view->addMenu(ui::L("&Mode"));
  addAll(modes, actions, {Id::PortraitMode, Id::LandscapeMode, Id::HeadshotMode, Id::FaceMode});
  view->addSeparator();
  // A braced list needs one element type, hence the casts. Each toggle action is checkable and
  // follows its dock, also when the dock is closed by its own button.
  for (QDockWidget* dock : {static_cast<QDockWidget*>(f.faces), static_cast<QDockWidget*>(f.face),
                            static_cast<QDockWidget*>(f.project), f.history}) {
    view->addAction(dock->toggleViewAction());
  }

  QMenu* music = bar->addMenu(ui::L("&Music"));
  addAll(music, actions, {Id::ChooseMusic, Id::EditMusic, Id::RemoveMusic});

  QMenu* help = bar->addMenu(ui::L("&Help"));
  help->addAction(actions.action(Id::KeyboardShortcuts));
  addLink(help, ui::L("Website"), "websiteURL");
  addLink(help, ui::L("Report a Problem"), "issuesURL");
  help->addSeparator();
  help->addAction(actions.action(Id::About));

  // --- tool bar ---------------------------------------------------------------
  f.toolBar = window.addToolBar(ui::L("Main tool bar"));
  f.toolBar->setObjectName("mainToolBar");
  f.toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (Id id : {Id::Open, Id::Save, Id::AddPhotos, Id::Undo, Id::Redo, Id::PlayPause, Id::EditPoints, Id::ChooseMusic,
                Id::ExportMovie}) {
    f.toolBar->addAction(actions.action(id));
  }
  // Added here because the tool bar did not exist while the rest of the View menu was built.
  view->addAction(f.toolBar->toggleViewAction());

  // Without a saved state the arrangement made above stays.
  if (!state.isEmpty()) window.restoreState(state);
  return f;
}

}  // namespace docks
