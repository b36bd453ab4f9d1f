#include "window/viewer.h"

#include <QProcess>

void OpenInViewer(const QString& name, const std::function<void()>& failed) {
    // Not parented and never killed: the viewer may stay open after the
    // program ends. The object goes once xdg-open has ended; its output
    // reaches the program's own terminal.
    auto* viewer = new QProcess;
    viewer->setProgram(QStringLiteral("xdg-open"));
    viewer->setArguments({name}); // no shell: the name is the one argument
    viewer->setProcessChannelMode(QProcess::ForwardedChannels);
    viewer->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(viewer, &QProcess::errorOccurred, viewer,
                     [viewer, failed](QProcess::ProcessError error) {
                         // A crash is reported by finished() as well.
                         if (error != QProcess::FailedToStart)
                             return;
                         failed();
                         viewer->deleteLater();
                     });
    QObject::connect(viewer, &QProcess::finished, viewer,
                     [viewer, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             failed();
                         viewer->deleteLater();
                     });
    viewer->start();
}

QString MissingFileText(const QString& name, const QString& folder) {
    return QStringLiteral("%1 could not be read in the folder %2.").arg(name, folder);
}
