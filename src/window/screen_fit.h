#pragma once

class QWidget;

// Moves `window` (a top-level widget) so that its frame lies fully on the
// available area of its screen (the desktop less its panels): left and up as
// far as needed, but never past the area's top-left corner, so that a window
// larger than the area still shows its title bar and its top-left part. A
// window not yet framed by the window manager is taken to get the frame that
// the program's framed windows have.
void FitOnScreen(QWidget* window);

// Places `window` with FitOnScreen each time it is shown, and once more as
// soon as the window manager has framed it (the frame's size is known only
// then). Where the user moves it afterwards is left alone. Every window of
// the program asks for this once, when it is made.
void KeepOnScreen(QWidget* window);
