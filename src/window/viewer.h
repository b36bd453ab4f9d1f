#pragma once

#include <functional>

#include <QString>

// Opens `name` in the desktop's text viewer (xdg-open) and returns at once.
// The name is passed as it is: a bare one, so the viewer finds the file in
// the current directory it inherits, or a full path. When xdg-open cannot be started or exits with
// a failure (no application is set up for the file), `failed` runs once, later, from the event
// loop. The viewer outlives the program.
void OpenInViewer(const QString& name, const std::function<void()>& failed);

// What the user is told when neither the viewer nor the program itself could
// show `name`, which should be in `folder`.
QString MissingFileText(const QString& name, const QString& folder);
