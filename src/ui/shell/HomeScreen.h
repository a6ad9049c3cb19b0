#pragma once
// The home screen over the editor: shown whenever the editor asks for it
// (homeRequested: at start and from its projects button), with each chosen
// entry turned into the editor's work. Main thread only.
class EditorScreen;
class StartScreen;

namespace shell {

// From now on the editor's homeRequested shows the home screen over it.
void attachHome(EditorScreen* editor);
// Shows the home screen over the editor, its entries wired to the editor.
StartScreen* showHome(EditorScreen* editor);

}  // namespace shell
