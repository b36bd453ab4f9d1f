// The report window: shown by a successful scan with both heat maps and the
// report text, its picture checked cell by cell against the grid, its place
// beside the main window, hiding and showing again, saving and copying.

#include <memory>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "picture/heat_map_picture.h"
#include "records/spot_file.h"
#include "support/test_records.h"
#include "window/main_form.h"
#include "window/report_window.h"
#include "window/screen_placement.h"
#include "window_doubles.h"

namespace {

constexpr int8_t k20m = 14;
constexpr int8_t k40m = 7;
constexpr int kBand20m = 5; // band indexes, 160 m = 1
constexpr int kBand40m = 3;
constexpr int kBand160m = 1;

// `count` spots of one hour and band between the two default regions, each
// with a margin of snr + 23 dB over the default threshold from 5 W.
void addSpots(std::vector<SpotRecord>& records, int hour, int8_t band, int snr, int count) {
    for (int i = 0; i < count; ++i)
        records.push_back(MakeRecord(1, static_cast<int8_t>(hour), "JN18eu", "EM89bt",
                                     static_cast<int8_t>(snr), 37, band));
}

void writeRecords(const std::vector<SpotRecord>& records) {
    SpotFileWriter writer = SpotFileWriter::create(kSpotFileName);
    for (const SpotRecord& r : records)
        writer.write(r);
    writer.close();
}

QWidget* windowTitled(const QString& title) {
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->isVisible()) {
            if (found != nullptr)
                qFatal("two visible windows titled %s", qPrintable(title));
            found = w;
        }
    return found;
}

// The colour inside a cell, clear of the value written in its middle.
QColor cellColour(const QImage& picture, HeatMapKind kind, int hour, int band) {
    return picture.pixelColor(HeatMapPicture(ScanAnswer{}).cellRect(kind, hour, band).topLeft() +
                              QPoint(2, 2));
}

} // namespace

class ReportWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WorkInTempDir> workDir;
    DesktopDouble desk;
    std::unique_ptr<TMainForm> form;

private slots:
    void init() {
        workDir = std::make_unique<WorkInTempDir>();
        QVERIFY(workDir->entered());
        desk = DesktopDouble();
        form = std::make_unique<TMainForm>(desk.services());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        std::vector<SpotRecord> records;
        addSpots(records, 3, k20m, -20, 4);  // +3 dB
        addSpots(records, 4, k20m, -40, 6);  // -17 dB
        addSpots(records, 6, k20m, -23, 4);  // 0 dB
        addSpots(records, 5, k40m, -10, 3);  // too few: no data
        addSpots(records, 7, k40m, -10, 40); // +13 dB
        writeRecords(records);
    }

    void cleanup() {
        form.reset();
        workDir.reset();
    }

    // The scan button brings up one report window with both heat maps and
    // the report as the file holds it, all 102 columns without scrolling.
    void scanShowsTheReportWindow() {
        QVERIFY(windowTitled("spotlane report") == nullptr);
        QTest::mouseClick(form->ScanBttn, Qt::LeftButton);
        QVERIFY(desk.errors.isEmpty());
        QWidget* report = windowTitled("spotlane report");
        QVERIFY(report != nullptr);

        const auto* maps = report->findChild<QLabel*>("heatMaps");
        QVERIFY(maps != nullptr);
        QCOMPARE(maps->pixmap().size(), HeatMapPicture::sizeFor(DefaultPictureBands()));
        QVERIFY(maps->isVisibleTo(report));

        const auto* text = report->findChild<QPlainTextEdit*>("reportText");
        QVERIFY(text != nullptr);
        QFile file("spotlane.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(text->toPlainText() + "\n",
                 QString::fromLatin1(file.readAll()).replace("\r\n", "\n"));
        const QFontMetrics metrics(text->font());
        QCOMPARE(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('M')); // fixed width
        QCOMPARE(text->horizontalScrollBar()->maximum(), 0);
        const int widest = metrics.horizontalAdvance(QString(102, '0'));
        QVERIFY(text->viewport()->width() >= widest);
    }

    void cellTooltips_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("tip");
        const auto centre = [](HeatMapKind kind, int hour, int band) {
            return HeatMapPicture(ScanAnswer{}).cellRect(kind, hour, band).center();
        };
        QTest::newRow("margin cell")
            << centre(HeatMapKind::Margin, 3, kBand20m) << "3 UTC, 20 m: mean margin 3 dB, 4 spots";
        QTest::newRow("count cell, the same cell")
            << centre(HeatMapKind::Count, 3, kBand20m) << "3 UTC, 20 m: mean margin 3 dB, 4 spots";
        QTest::newRow("below the threshold") << centre(HeatMapKind::Margin, 4, kBand20m)
                                             << "4 UTC, 20 m: mean margin -17 dB, 6 spots";
        QTest::newRow("too few spots")
            << centre(HeatMapKind::Count, 5, kBand40m)
            << "5 UTC, 40 m: no mean margin (fewer than 4 spots), 3 spots";
        QTest::newRow("no spots, the corner cell")
            << centre(HeatMapKind::Margin, 23, 9)
            << "23 UTC, 10 m: no mean margin (fewer than 4 spots), 0 spots";
        QTest::newRow("the title") << QPoint(20, 20) << "";
    }

    // Every cell of both maps tells its hour, band, mean margin and spots
    // under the pointer; elsewhere the picture tells its title lines.
    void cellTooltips() {
        QFETCH(QPoint, point);
        QFETCH(QString, tip);
        form->ScanBttn->click();
        auto* maps = form->ReportForm->findChild<QLabel*>("heatMaps");
        const HeatMapPicture picture(
            {form->settings(), {0, 0, 0}, PathGrid(), {}}); // only its title is wanted here
        const QString shown = toolTipAt(maps, point);
        if (tip.isEmpty())
            QVERIFY2(shown.startsWith(picture.title() + "\n"), qPrintable(shown));
        else
            QCOMPARE(shown, tip);
    }

    // A margin cell with 4 spots or more has the colour of its value; fewer
    // spots, and none, give the "no data" fill. A count cell has the colour
    // of any count of 1 or more, and none is left empty.
    void pictureCellsFollowTheGrid() {
        form->ScanBttn->click();
        const QImage picture = form->ReportForm->picture();
        const QColor noData = HeatMapPicture::noDataColour();
        const auto margin = [&](int hour, int band) {
            return cellColour(picture, HeatMapKind::Margin, hour, band);
        };
        const auto count = [&](int hour, int band) {
            return cellColour(picture, HeatMapKind::Count, hour, band);
        };

        QCOMPARE(margin(5, kBand40m), noData); // 3 spots
        QCOMPARE(margin(0, kBand160m), noData);
        QVERIFY(margin(3, kBand20m) != noData);
        QCOMPARE(count(0, kBand160m), HeatMapPicture::noSpotsColour());
        for (const QColor shown : {count(5, kBand40m), count(3, kBand20m)}) {
            QVERIFY(shown != noData);
            QVERIFY(shown != HeatMapPicture::noSpotsColour());
        }
        QVERIFY(count(5, kBand40m) != count(3, kBand20m)); // 3 spots, 4 spots
        // Below the threshold reads red, above it blue, 0 dB near white.
        QVERIFY(margin(4, kBand20m).red() > margin(4, kBand20m).blue());
        QVERIFY(margin(3, kBand20m).blue() > margin(3, kBand20m).red());
        QVERIFY(margin(6, kBand20m).lightness() > 230);
        QVERIFY(margin(7, kBand40m) != margin(3, kBand20m));
        // More spots, another colour; the same count, the same colour.
        QVERIFY(count(4, kBand20m) != count(3, kBand20m));
        QVERIFY(count(7, kBand40m) != count(4, kBand20m));
        QCOMPARE(count(6, kBand20m), count(3, kBand20m));
        // What the window shows is that picture.
        const auto* maps = windowTitled("spotlane report")->findChild<QLabel*>("heatMaps");
        QCOMPARE(maps->pixmap().toImage().convertToFormat(picture.format()), picture);
    }

    // On the small offscreen screen (800 x 600, the main window in its
    // middle) no side holds the heat maps: the window shows them whole, on
    // the screen, over the main window where it must, rather than squeeze
    // them into a strip beside it. Escape hides it, the next scan shows the
    // same window again.
    void placedOnTheScreenShowingTheMapsAndShownAgain() {
        form->ScanBttn->click();
        ReportWindow* report = form->ReportForm;
        const QRect screen = form->screen()->availableGeometry();
        QVERIFY2(screen.width() < 1000, "the offscreen screen is expected to be small");
        QVERIFY(screen.contains(report->frameGeometry()));
        const auto* maps = report->findChild<QLabel*>("heatMaps");
        const QRect shownMaps(maps->mapTo(report, QPoint(0, 0)), maps->size());
        QVERIFY2(report->rect().contains(shownMaps),
                 qPrintable(QString("%1x%2").arg(report->width()).arg(report->height())));

        QTest::keyClick(report, Qt::Key_Escape);
        QVERIFY(!report->isVisible());
        QVERIFY(form->isVisible());
        form->ScanBttn->click();
        QVERIFY(report->isVisible());
        QCOMPARE(windowTitled("spotlane report"), report);

        report->close();
        QVERIFY(!report->isVisible());
        form->ScanBttn->click();
        QCOMPARE(windowTitled("spotlane report"), report);
    }

    void saveAndCopyThePicture() {
        form->ScanBttn->click();
        ReportWindow* report = form->ReportForm;
        auto* save = report->findChild<QPushButton*>("savePicture");
        QVERIFY(save != nullptr);
        QCOMPARE(save->text(), QString("Save picture..."));

        desk.pictureFile = QDir::current().absoluteFilePath("maps.png");
        save->click();
        QImage saved;
        QVERIFY(saved.load(desk.pictureFile, "PNG"));
        QCOMPARE(saved.convertToFormat(report->picture().format()), report->picture());

        desk.pictureFile = QDir::current().absoluteFilePath("maps.SVG");
        save->click();
        QFile svg(desk.pictureFile);
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QVERIFY(svg.readAll().contains("<svg"));

        desk.pictureFile = QDir::current().absoluteFilePath("maps.txt");
        save->click();
        QCOMPARE(desk.errors.size(), 1);
        QVERIFY(desk.errors[0].contains(".png or .svg"));
        QVERIFY(!QFile::exists(desk.pictureFile));

        desk.pictureFile.clear(); // cancelled
        save->click();
        QCOMPARE(desk.errors.size(), 1);

        // Copy puts both the picture and the report's text on the clipboard.
        auto* copy = report->findChild<QPushButton*>("copyPicture");
        QGuiApplication::clipboard()->clear();
        copy->setFocus();
        QTest::keyClick(copy, Qt::Key_Return); // Return presses the focused button
        QCOMPARE(QApplication::clipboard()->image().convertToFormat(report->picture().format()),
                 report->picture());
        QFile file("spotlane.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QApplication::clipboard()->text(),
                 QString::fromLatin1(file.readAll()).replace("\r\n", "\n"));
    }

    void placeBeside_data() {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("placed");
        const QRect mainWindow(177, 117, 401, 323);
        QTest::newRow("fits to the right") << mainWindow << QSize(700, 500) << QSize(700, 300)
                                           << QRect(0, 0, 1600, 1000) << QRect(578, 117, 700, 500);
        QTest::newRow("right, moved up to stay on the screen")
            << mainWindow << QSize(700, 550) << QSize(700, 300) << QRect(0, 0, 1600, 600)
            << QRect(578, 50, 700, 550);
        QTest::newRow("below when it fits there only")
            << QRect(0, 0, 400, 300) << QSize(700, 500) << QSize(700, 300)
            << QRect(0, 0, 1000, 1000) << QRect(0, 300, 700, 500);
        QTest::newRow("left when it fits there only")
            << QRect(800, 100, 400, 800) << QSize(700, 500) << QSize(700, 300)
            << QRect(0, 0, 1200, 900) << QRect(100, 100, 700, 500);
        QTest::newRow("shrunk into the largest room that holds the least")
            << mainWindow << QSize(700, 800) << QSize(200, 400) << QRect(0, 0, 800, 600)
            << QRect(578, 0, 222, 600);
        QTest::newRow("screen with a panel on top")
            << QRect(0, 30, 400, 300) << QSize(300, 900) << QSize(300, 400)
            << QRect(0, 30, 1024, 738) << QRect(400, 30, 300, 738);
        // A scale of 2 on 1920 x 1080: no side holds the maps, so the
        // window covers part of the main window rather than squeeze them.
        QTest::newRow("no side holds the least: over the anchor as little as can be")
            << mainWindow << QSize(700, 800) << QSize(700, 500) << QRect(0, 0, 960, 540)
            << QRect(260, 0, 700, 540);
        QTest::newRow("a screen smaller than the least: all of it")
            << mainWindow << QSize(700, 1000) << QSize(700, 560) << QRect(0, 0, 640, 512)
            << QRect(0, 0, 640, 512);
        QTest::newRow("no room beside a window that fills the screen")
            << QRect(0, 0, 800, 600) << QSize(300, 200) << QSize(300, 200) << QRect(0, 0, 800, 600)
            << QRect(500, 0, 300, 200);
    }

    void placeBeside() {
        QFETCH(QRect, anchor);
        QFETCH(QSize, wanted);
        QFETCH(QSize, least);
        QFETCH(QRect, screen);
        QFETCH(QRect, placed);
        QCOMPARE(PlaceBeside(anchor, wanted, least, screen), placed);
    }
};

QTEST_MAIN(ReportWindowTest)
#include "report_window_test.moc"
