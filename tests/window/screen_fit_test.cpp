// Every window of the program on a cramped screen: 1280 x 900 pixels at a
// scale of 2 and a font resolution of 144 dpi (three pixels to a point of the
// layout), where the main window only just fits, and message boxes wide
// enough for their caption.

#include <memory>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "window/about_form.h"
#include "window/main_form.h"
#include "window/screen_fit.h"
#include "window_doubles.h"

namespace {

QRect availableArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

bool onArea(const QWidget* window) {
    return availableArea().contains(window->frameGeometry());
}

QString describe(const QWidget* window) {
    const QRect f = window->frameGeometry();
    const QRect a = availableArea();
    return QString("%1 at %2,%3 %4x%5 on %6x%7")
        .arg(window->metaObject()->className())
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height())
        .arg(a.width())
        .arg(a.height());
}

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private:
    DesktopDouble desk;
    std::unique_ptr<TMainForm> form;

private slots:
    // The main window as the program shows it at start-up.
    void init() {
        form = std::make_unique<TMainForm>(desk.services());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void initTestCase() {
        // Three device pixels to a layout pixel: the main window's 393 x 296
        // has a 427 x 300 area to fit in.
        QCOMPARE(availableArea(), QRect(0, 0, 427, 300));
    }

    void windowsAreMovedOntoTheArea_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("placed");
        // The frame adds a pixel on each side.
        QTest::newRow("on the area") << QPoint(10, 10) << QSize(100, 100) << QPoint(10, 10);
        QTest::newRow("past the right edge")
            << QPoint(400, 10) << QSize(100, 100) << QPoint(325, 10);
        QTest::newRow("past the bottom") << QPoint(10, 250) << QSize(100, 100) << QPoint(10, 198);
        QTest::newRow("past the corner") << QPoint(400, 250) << QSize(100, 100) << QPoint(325, 198);
        QTest::newRow("left of and above") << QPoint(-50, -20) << QSize(100, 100) << QPoint(0, 0);
        QTest::newRow("larger than the area")
            << QPoint(100, 100) << QSize(500, 400) << QPoint(0, 0);
    }

    void windowsAreMovedOntoTheArea() {
        QFETCH(QPoint, at);
        QFETCH(QSize, size);
        QFETCH(QPoint, placed);
        QWidget window;
        window.resize(size);
        window.move(at);
        KeepOnScreen(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.pos(), placed);
    }

    // The main window opens on the area, the scan button within reach.
    void mainWindowOpensOnTheArea() {
        QVERIFY2(onArea(form.get()), qPrintable(describe(form.get())));
        const QRect scan(form->ScanBttn->mapToGlobal(QPoint(0, 0)), form->ScanBttn->size());
        QVERIFY(availableArea().contains(scan));
    }

    // About opens beside the main window, but never off the area, even when
    // the user has moved the main window to the corner.
    void aboutOpensOnTheArea_data() {
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("About closed") << false;
        QTest::newRow("About open already") << true;
    }

    void aboutOpensOnTheArea() {
        QFETCH(bool, openBefore);
        if (openBefore) {
            form->AboutBttn->click();
            QVERIFY(QTest::qWaitForWindowExposed(form->AboutForm));
        }
        form->move(availableArea().bottomRight() - QPoint(100, 100));
        form->AboutBttn->click();
        QVERIFY(QTest::qWaitForWindowExposed(form->AboutForm));
        QVERIFY2(onArea(form->AboutForm), qPrintable(describe(form->AboutForm)));
    }

    // A message box opens on the area, and is wide enough for a title bar
    // to show its caption in a bold face beside the window's icon and three
    // buttons, each about as wide as the bar is high, with the gaps between
    // them: eight lines' height in all.
    void messageBoxOpensOnTheAreaWithRoomForItsCaption() {
        form->move(availableArea().bottomRight() - QPoint(50, 50));
        const WindowServices services = DesktopServices();
        whileModal([&] { services.showError(form.get(), "File not found."); },
                   [](QWidget* box) {
                       QVERIFY2(onArea(box), qPrintable(describe(box)));
                       QCOMPARE(box->windowTitle(), QString("spotlane"));
                       QFont bold = box->font();
                       bold.setBold(true);
                       const int needed = QFontMetrics(bold).horizontalAdvance("spotlane") +
                                          8 * QFontMetrics(box->font()).height();
                       QVERIFY2(box->width() >= needed,
                                qPrintable(QString("%1 < %2").arg(box->width()).arg(needed)));
                   });
    }
};

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
