#pragma once

#include <QString>

// Opens `name` in the desktop's text viewer and returns at once. The name is
// passed bare, so the viewer finds the file in the current directory it
// inherits. A viewer that cannot be started is not reported.
void OpenInViewer(const QString& name);
