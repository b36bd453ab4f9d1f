#include "window/working_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>

#include "core/errors.h"
#include "window/window_options.h"

namespace {

constexpr const char* kExplanationFile = "wsprexpl.txt";

[[noreturn]] void throwFolderError(const std::filesystem::path& folder, int err) {
    // A folder that is not there reads as a path not found, as the command
    // line reports a missing -C folder.
    if (err == ENOENT)
        err = ENOTDIR;
    throw AppError(folder.string() + ": " + FileErrorMessage(err));
}

void enter(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    if (ec)
        throwFolderError(folder, ec.value());
}

} // namespace

QString UserDataFolder() {
    // The XDG base directory rules: a relative $XDG_DATA_HOME is invalid and
    // ignored (it would name a folder below wherever the program started).
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/spotlane");
}

void EnterWorkingFolder(const WindowOptions& options, const QString& docFolder) {
    if (options.folder) {
        enter(*options.folder);
        return;
    }
    if (!options.desktop)
        return;
    const std::filesystem::path folder = QFile::encodeName(UserDataFolder()).toStdString();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throwFolderError(folder, ec.value());
    enter(folder);
    const QString explanation = QString::fromLatin1(kExplanationFile);
    if (!QFile::exists(explanation))
        QFile::copy(QDir(docFolder).filePath(explanation), explanation);
}
