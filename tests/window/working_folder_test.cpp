// The window program's command line and the folder it works in: the current
// directory, -C DIR, or with --desktop the user's data folder, made on the
// first start with the installed explanation.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/errors.h"
#include "window/window_options.h"
#include "window/working_folder.h"

namespace {

// QVERIFY returns only from this helper: a failed open is recorded as a failure, but the calling
// test runs on. An existing file is overwritten, and missing parent folders are not made, so
// callers make them first.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An open that fails gives "(missing)", which keeps an absent file distinct from an empty one in a
// comparison.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The message EnterWorkingFolder throws, or "" when it throws none.
QString enterError(const WindowOptions& options, const QString& docFolder) {
    try {
        // Success changes the current directory of the whole process, so relative names used by a
        // test after this call resolve in the folder entered.
        EnterWorkingFolder(options, docFolder);
    } catch (const AppError& e) {
        return QString::fromStdString(e.message());
    }
    return {};
}

} // namespace

// The tests change state of the whole process: the current directory and the environment. init
// sets XDG_DATA_HOME afresh and cleanup restores the directory, so the order of the tests does not
// matter; a test that changes anything else must put it back itself.
class WorkingFolderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> temp_;
    QString startFolder_;
    QString docs_;

    // Only builds the name below the temporary folder; nothing is created or checked.
    QString path(const QString& name) const { return temp_->filePath(name); }

private slots:
    void init() {
        startFolder_ = QDir::currentPath();
        temp_ = std::make_unique<QTemporaryDir>();
        docs_ = path("share/doc/spotlane");
        QVERIFY(QDir().mkpath(docs_));
        writeFile(docs_ + "/wsprexpl.txt", "installed explanation\n");
        // A data folder whose parents do not exist yet, as in a fresh home.
        qputenv("XDG_DATA_HOME", path("home/.local/share").toLocal8Bit());
    }
    // Runs after a failed test too. Without it the next init would record the previous test's
    // folder as the start folder, then delete it while it is still current.
    void cleanup() { QDir::setCurrent(startFolder_); }

    void optionsAreRead_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status"); // -1: the program goes on
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("none") << QStringList{} << -1 << QString() << false;
        QTest::newRow("-C") << QStringList{"-C", "a b"} << -1 << "a b" << false;
        QTest::newRow("both") << QStringList{"--desktop", "-C", "x"} << -1 << "x" << true;
        QTest::newRow("-C without DIR") << QStringList{"-C"} << 2 << QString() << false;
        QTest::newRow("unknown option") << QStringList{"--menu"} << 2 << QString() << false;
        QTest::newRow("stray word") << QStringList{"month.csv"} << 2 << QString() << false;
    }
    void optionsAreRead() {
        QFETCH(QStringList, args);
        // The strings own the bytes argv points to, so all words are added before the first
        // pointer is taken: growing the vector may move them. The row "-C" gives three words, the
        // program name first, with "a b" as one.
        std::vector<std::string> words{"spotlane"};
        for (const QString& a : args)
            words.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        WindowOptions options;
        QFETCH(int, status);
        QFETCH(QString, folder);
        QFETCH(bool, desktop);
        // An empty result means the program goes on, and becomes the -1 of the table.
        QCOMPARE(
            ParseWindowOptions(static_cast<int>(argv.size()), argv.data(), options).value_or(-1),
            status);
        QCOMPARE(QString::fromStdString(options.folder.value_or("")), folder);
        QCOMPARE(options.desktop, desktop);
    }

    void desktopStartMakesTheDataFolder() {
        QCOMPARE(UserDataFolder(), path("home/.local/share/spotlane"));
        // The braces fill the options in order: no folder given, desktop on.
        QCOMPARE(enterError({std::nullopt, true}, docs_), QString());
        QCOMPARE(QDir::currentPath(), path("home/.local/share/spotlane"));
        QCOMPARE(readFile("wsprexpl.txt"), QByteArray("installed explanation\n"));
    }

    // A later start keeps what the user has there; a tree without the
    // documentation still starts.
    void desktopStartKeepsTheUsersFiles() {
        QVERIFY(QDir().mkpath(path("home/.local/share/spotlane")));
        writeFile(path("home/.local/share/spotlane/wsprexpl.txt"), "my notes\n");
        QCOMPARE(enterError({std::nullopt, true}, path("nowhere")), QString());
        QCOMPARE(readFile("wsprexpl.txt"), QByteArray("my notes\n"));
        // The data folder is current by now, so this removes the user's copy. The next start finds
        // no explanation to install and must succeed without one.
        QFile::remove("wsprexpl.txt");
        QCOMPARE(enterError({std::nullopt, true}, path("nowhere")), QString());
        QVERIFY(!QFile::exists("wsprexpl.txt"));
    }

    void folderOptionWins() {
        QVERIFY(QDir().mkpath(path("months")));
        QCOMPARE(enterError({path("months").toStdString(), true}, docs_), QString());
        QCOMPARE(QDir::currentPath(), path("months"));
        QVERIFY(!QFile::exists("wsprexpl.txt"));
        // Nothing else creates "home", so its absence shows the data folder was not even begun.
        QVERIFY(!QDir(path("home")).exists());
    }

    void terminalStartStaysInTheCurrentFolder() {
        QCOMPARE(enterError({}, docs_), QString());
        QCOMPARE(QDir::currentPath(), startFolder_);
        QVERIFY(!QDir(path("home")).exists());
    }

    // A relative value is ignored, as the XDG rules ask.
    void relativeDataHomeIsIgnored() {
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", path("home").toLocal8Bit());
        qputenv("XDG_DATA_HOME", "rel/share");
        const QString folder = UserDataFolder();
        qputenv("XDG_DATA_HOME", "");
        const QString unset = UserDataFolder();
        // HOME is restored before the comparisons, because a failing QCOMPARE leaves the function
        // at once and later tests would inherit the changed value.
        qputenv("HOME", home);
        QCOMPARE(folder, path("home/.local/share/spotlane"));
        QCOMPARE(unset, path("home/.local/share/spotlane"));
    }

    void unusableFoldersAreErrors() {
        // A folder named by the option must exist already; unlike the data folder, it is not made.
        QCOMPARE(enterError({path("missing").toStdString(), false}, docs_),
                 path("missing") + ": Invalid filename");
        // A plain file where a parent folder is needed, so "spotlane" cannot be made below it.
        writeFile(path("file"), "");
        qputenv("XDG_DATA_HOME", path("file").toLocal8Bit());
        QCOMPARE(enterError({std::nullopt, true}, docs_),
                 path("file/spotlane") + ": Invalid filename");
        // A folder that may not be made: permission bits stop a user, and
        // /sys stops even the superuser.
        QString closed = path("closed");
        QVERIFY(QDir().mkpath(closed));
        QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (geteuid() == 0)
            closed = QStringLiteral("/sys");
        qputenv("XDG_DATA_HOME", closed.toLocal8Bit());
        QCOMPARE(enterError({std::nullopt, true}, docs_), closed + "/spotlane: File access denied");
        // None of the three failed calls may have moved the process.
        QCOMPARE(QDir::currentPath(), startFolder_);
    }
};

// Needs no display, as the tests create no widgets.
QTEST_GUILESS_MAIN(WorkingFolderTest)
#include "working_folder_test.moc"
