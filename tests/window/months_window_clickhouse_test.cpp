// The library window's range scan from a ClickHouse server: the real server
// that months_window_clickhouse_test.sh started, with March 2020 loaded, and
// the public copy's stand-in in front of it. The same report as the command
// line's, the source remembered, every failure naming the server without
// its password, and a running request or the wait between two cancelled.

#include <memory>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "window/main_form.h"
#include "window/months_window.h"
#include "window/report_window.h"
#include "window/scan_source.h"
#include "window_doubles.h"

namespace {

QString environment(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        qFatal("%s is not set: run the test through months_window_clickhouse_test.sh", name);
    return value;
}

QByteArray fileBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MonthsWindowClickHouseTest : public QObject {
    Q_OBJECT

private:
    const QString server = environment("SPOTLANE_TEST_SERVER"); // http://127.0.0.1:PORT/
    std::unique_ptr<WorkInTempDir> workDir;
    DesktopDouble desk;
    std::unique_ptr<TMainForm> form;
    MonthsWindow* months = nullptr;

    void openWindow() {
        form = std::make_unique<TMainForm>(desk.services());
        form->show();
        months = form->MonthsForm;
        QTest::mouseClick(form->MonthsBttn, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(months));
    }

    // The server source with `url` and `table`, and the range 2020-02 to
    // 2020-04 (March held, February and April not).
    void chooseServer(const QString& url, const QString& table) {
        months->sourceBox->setCurrentIndex(1);
        months->serverUrl->setText(url);
        months->serverTable->setText(table);
        months->fromBox->setCurrentIndex(months->fromBox->findText("2020-02"));
        months->toBox->setCurrentIndex(months->toBox->findText("2020-04"));
    }

private slots:
    void init() {
        workDir = std::make_unique<WorkInTempDir>();
        QVERIFY(workDir->entered());
        desk = DesktopDouble();
        openWindow();
    }

    void cleanup() {
        form.reset();
        workDir.reset();
    }

    // The first time the months on this computer are the source, the public
    // copy its server. Then a range from the server: the very report the
    // command line writes for it, in "spotlane.txt" and the report window,
    // and its seasonal picture here; the library's list and add do not
    // apply. The next run starts with that server and table.
    void scansARangeAsTheCommandLineDoes() {
        QCOMPARE(months->sourceBox->currentText(), QString("Months on this computer"));
        QCOMPARE(months->serverUrl->text(), QString("public"));
        QCOMPARE(months->serverTable->text(), QString("wspr.rx"));
        QVERIFY(!months->serverUrl->isVisible());

        chooseServer(server, "wspr.loaded");
        QVERIFY(months->serverUrl->isVisible());
        QVERIFY(months->sourceNote->isVisible());
        QVERIFY(!months->addButton->isEnabled());
        QVERIFY(!months->monthList->isEnabled());
        QTest::mouseClick(months->scanButton, Qt::LeftButton);

        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        const QByteArray report = fileBytes("spotlane.txt");
        QCOMPARE(report, fileBytes(environment("SPOTLANE_TEST_CLI_REPORT")));
        QVERIFY(
            report.contains("read from the ClickHouse table wspr.loaded at " + server.toUtf8()));
        QVERIFY(report.startsWith("Summary of wspr reports for 2020-02 to 2020-04"));
        QVERIFY(form->ReportForm->isVisible());
        QVERIFY(!months->seasonPicture().isNull());
        QVERIFY(months->saveSeasonButton->isEnabled());
        QVERIFY(!months->cancelButton->isEnabled());
        QCOMPARE(months->scanProgress->text(), QString("60k")); // the rows of the range read

        form.reset();
        openWindow();
        QCOMPARE(months->sourceBox->currentText(), QString("A ClickHouse server"));
        QCOMPARE(months->serverUrl->text(), server);
        QCOMPARE(months->serverTable->text(), QString("wspr.loaded"));
        QVERIFY(months->serverUrl->isVisible());
    }

    // Through the public copy's stand-in (GET only, read-only, the server's
    // interval between requests): the command line's report of it, and the
    // status names the steps and waits on the way.
    void scansThroughThePublicCopysStandIn() {
        const QString front = environment("SPOTLANE_TEST_PUBLIC");
        chooseServer(front, "wspr.rx");
        QStringList steps;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (steps.isEmpty() || steps.last() != months->status->text())
                steps << months->status->text();
        });
        watch.start(50);
        QTest::mouseClick(months->scanButton, Qt::LeftButton);
        watch.stop();

        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        QCOMPARE(fileBytes("spotlane.txt"), fileBytes(environment("SPOTLANE_TEST_PUBLIC_REPORT")));
        QVERIFY2(steps.filter(front + ": waiting ").size() > 0, qPrintable(steps.join('\n')));
        QVERIFY2(steps.filter(front + ": asking for ").size() > 0, qPrintable(steps.join('\n')));
        QVERIFY(months->status->text().startsWith("spotlane.txt holds the report of"));
    }

    // Every failure is a box that names the server by its URL alone: never
    // the password given in the URL, which is not remembered either.
    void failuresNameTheServer_data() {
        const QString port = environment("SPOTLANE_TEST_FREE_PORT");
        const QString hostPort = QUrl(server).authority();
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing listening")
            << "http://ham:secret@127.0.0.1:" + port + "/"
            << "wspr.rx"
            << "Cannot reach the ClickHouse server at http://127.0.0.1:" + port +
                   "/ (Couldn't connect to server)";
        QTest::newRow("a wrong password")
            << "http://ham:secret@" + hostPort + "/"
            << "wspr.rx"
            << "The ClickHouse server at " + server + " refused the user name or password.";
        QTest::newRow("a wrong password in the query")
            << server + "?password=secret"
            << "wspr.rx"
            << "The ClickHouse server at " + server + " refused the user name or password.";
        QTest::newRow("a missing table")
            << server << "wspr.none"
            << server + ": Table wspr.none does not exist on the ClickHouse server.";
        QTest::newRow("a range the table does not hold")
            << server << "wspr.empty"
            << server + ": The ClickHouse table wspr.empty holds no spot from 2020-02 to 2020-04.";
    }
    void failuresNameTheServer() {
        QFETCH(QString, url);
        QFETCH(QString, table);
        QFETCH(QString, message);
        chooseServer(url, table);
        QTest::mouseClick(months->scanButton, Qt::LeftButton);

        QCOMPARE(desk.errors, QStringList{message});
        QVERIFY(!QFile::exists("spotlane.txt"));
        QVERIFY(!RememberedScanSource().url.contains("secret"));
        QVERIFY(RememberedScanSource().clickHouse);
    }

    // A request the server takes long over (3 s for each of the scan's
    // several requests), or the wait a read-only server asks between two,
    // ends soon after Cancel or the window's closing,
    // without a word but the status, and leaves no report; the next scan
    // runs as ever.
    void cancelEndsARunningRequest_data() {
        QTest::addColumn<bool>("byClosing");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("after");
        const QString front = environment("SPOTLANE_TEST_PUBLIC");
        QTest::newRow("Cancel") << false << server << "wspr.slow"
                                << "wspr.loaded";
        QTest::newRow("Escape, which closes the window") << true << server << "wspr.slow"
                                                         << "wspr.loaded";
        // The stand-in's user is read-only: 5 s between two requests.
        QTest::newRow("Cancel in the wait between requests") << false << front << "wspr.rx"
                                                             << "wspr.rx";
    }
    void cancelEndsARunningRequest() {
        QFETCH(bool, byClosing);
        QFETCH(QString, url);
        QFETCH(QString, table);
        QFETCH(QString, after);
        chooseServer(url, table);
        QTimer::singleShot(1000, months, [this, byClosing] {
            QVERIFY(months->cancelButton->isEnabled());
            if (byClosing)
                QTest::keyClick(months, Qt::Key_Escape);
            else
                QTest::mouseClick(months->cancelButton, Qt::LeftButton);
        });
        QElapsedTimer scan;
        scan.start();
        QTest::mouseClick(months->scanButton, Qt::LeftButton);

        // Cancelled after 1 s; a request notices within a second, a wait at
        // once. Not cancelled, the scan would take 9 s and more.
        QVERIFY2(scan.elapsed() < 3500, qPrintable(QString::number(scan.elapsed())));
        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        QVERIFY(!QFile::exists("spotlane.txt"));
        QVERIFY(!months->cancelButton->isEnabled());
        if (byClosing) {
            QVERIFY(!months->isVisible());
            QTest::mouseClick(form->MonthsBttn, Qt::LeftButton);
        } else {
            QCOMPARE(months->status->text(),
                     QString("The scan was cancelled; spotlane.txt is as it was"));
        }
        months->serverTable->setText(after);
        QTest::mouseClick(months->scanButton, Qt::LeftButton);
        QVERIFY2(desk.errors.isEmpty(), qPrintable(desk.errors.join('\n')));
        QVERIFY(QFile::exists("spotlane.txt"));
    }
};

QTEST_MAIN(MonthsWindowClickHouseTest)
#include "months_window_clickhouse_test.moc"
