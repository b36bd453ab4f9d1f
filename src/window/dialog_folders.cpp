#include "window/dialog_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString settingKey(const QString& dialog) {
    return QStringLiteral("folders/") + dialog;
}

QString firstFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}

} // namespace

QString DialogStartFolder(const QString& dialog) {
    const QSettings settings(QString::fromLatin1(kUserSettingsName),
                             QString::fromLatin1(kUserSettingsName));
    const QString remembered = settings.value(settingKey(dialog)).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return firstFolder();
}

void RememberDialogFolder(const QString& dialog, const QString& chosenFile) {
    QSettings settings(QString::fromLatin1(kUserSettingsName),
                       QString::fromLatin1(kUserSettingsName));
    settings.setValue(settingKey(dialog), QFileInfo(chosenFile).absolutePath());
}
