#include "window/viewer.h"

#include <QProcess>

void OpenInViewer(const QString& name) {
    // No shell: the name reaches xdg-open as its one argument, whatever it holds.
    QProcess::startDetached(QStringLiteral("xdg-open"), {name});
}
