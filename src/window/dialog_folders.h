#pragma once

#include <QString>

// The name of the user's settings, $XDG_CONFIG_HOME/spotlane/spotlane.conf,
// where every choice the window remembers is kept.
inline constexpr const char* kUserSettingsName = "spotlane";

// Where a file dialog opens: the folder the user last chose a file in with
// that dialog (named by `dialog`), kept in the user's settings across runs;
// the first time, or when that folder is gone, the user's Downloads folder
// (where a browser puts the archive), or home.
QString DialogStartFolder(const QString& dialog);

// Remembers the folder of `chosenFile`, a full path, for `dialog`.
void RememberDialogFolder(const QString& dialog, const QString& chosenFile);
