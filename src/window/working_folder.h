#pragma once

#include <QString>

struct WindowOptions;

// The user's data folder of the program: $XDG_DATA_HOME/spotlane, or
// ~/.local/share/spotlane where that is unset, empty or relative.
QString UserDataFolder();

// Makes the folder the window works in its current directory, so that the
// commands and the viewer find their files by bare name: -C DIR; else, with
// --desktop, the user's data folder, created when missing and given a copy of
// the explanation text from `docFolder` (the installed documentation) when it
// has none; else the current directory stays. A failed copy is ignored, as a
// missing explanation is. Throws AppError "FOLDER: <file error>" when the
// folder cannot be created or entered.
void EnterWorkingFolder(const WindowOptions& options, const QString& docFolder);
