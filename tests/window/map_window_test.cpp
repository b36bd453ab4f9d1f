// The map window: a click picks a region's centre, a drag or the wheel its
// radius, each through the main window's field rule; the map follows the
// fields; Escape closes it, and it fits on the screen.

#include <cmath>
#include <memory>
#include <optional>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "core/convert.h"
#include "core/locator.h"
#include "path/matcher.h"
#include "window/form_controls.h"
#include "window/main_form.h"
#include "window/map_window.h"
#include "window_doubles.h"

namespace {

GeoPoint pointOf(const char* locator) {
    GeoPoint p;
    if (!LocatorToLatLon(locator, p.lat, p.lon))
        qFatal("no locator %s", locator);
    return p;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, modifiers);
    QApplication::sendEvent(widget, &event);
}

// As the desktop sends it: Shift may turn the wheel sideways (`sideways`).
void sendWheel(QWidget* widget, QPointF at, int notches, Qt::KeyboardModifiers modifiers,
               bool sideways = false) {
    const QPoint delta = sideways ? QPoint(120 * notches, 0) : QPoint(0, 120 * notches);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), delta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

private:
    DesktopDouble desk;
    std::unique_ptr<TMainForm> form;
    MapWindow* map = nullptr;

    QPointF onCanvas(GeoPoint p) const {
        const std::optional<QPointF> at = map->canvas->widgetPointOf(p);
        if (!at || !map->canvas->rect().contains(at->toPoint()))
            qFatal("point %f, %f not on the map", p.lat, p.lon);
        return *at;
    }

private slots:
    void init() {
        desk = DesktopDouble();
        form = std::make_unique<TMainForm>(desk.services());
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        map = form->MapForm;
        QTest::mouseClick(form->MapBttn, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(map));
    }
    void cleanup() { form.reset(); }

    void clickPicksALocator_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("station1");
        QTest::newRow("click: Loc1")
            << int(Qt::LeftButton) << int(Qt::NoModifier) << QString("FN31pr") << true;
        QTest::newRow("Shift-click: Loc2")
            << int(Qt::LeftButton) << int(Qt::ShiftModifier) << QString("IO91wm") << false;
        QTest::newRow("right click: Loc2")
            << int(Qt::RightButton) << int(Qt::NoModifier) << QString("IO91wm") << false;
    }

    // The field gets the 6-character locator of the point clicked, and its
    // rule runs as if it had been typed and left: the coordinates show, the
    // settings hold the point. The other station keeps its own.
    void clickPicksALocator() {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(QString, target);
        QFETCH(bool, station1);
        QLineEdit* locator = station1 ? form->stn1ML_ed : form->stn2ML_ed;
        QLineEdit* lat = station1 ? form->stn1Lat_ed : form->stn2Lat_ed;
        QLineEdit* lon = station1 ? form->stn1Lon_ed : form->stn2Lon_ed;
        QLineEdit* other = station1 ? form->stn2ML_ed : form->stn1ML_ed;
        const QString otherBefore = other->text();
        const GeoPoint aim = pointOf(target.toLatin1().constData());
        const QPointF at = onCanvas(aim);
        const std::optional<GeoPoint> under = map->canvas->pointAt(at);
        QVERIFY(under.has_value());
        QTest::mouseClick(map->canvas, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers),
                          at.toPoint());

        const QString picked = locator->text();
        QCOMPARE(picked.size(), 6);
        // Where the click landed, within a pixel of the aim at this zoom.
        GeoPoint got;
        QVERIFY(LocatorToLatLon(picked.toStdString(), got.lat, got.lon));
        QVERIFY2(std::abs(got.lat - aim.lat) < 0.2 && std::abs(got.lon - aim.lon) < 0.3,
                 qPrintable(picked));
        // The field rule's own displays and settings for that text.
        PathSettings expected = form->settings();
        const LocatorCommit commit = CommitLocator(expected, station1 ? Station::One : Station::Two,
                                                   picked.toStdString(), UserDecimalSeparator());
        QVERIFY(commit.valid);
        QCOMPARE(lat->text(), QString::fromStdString(commit.latText));
        QCOMPARE(lon->text(), QString::fromStdString(commit.lonText));
        QCOMPARE(station1 ? form->settings().stn1Lat : form->settings().stn2Lat, got.lat);
        QCOMPARE(station1 ? form->settings().stn1Lon : form->settings().stn2Lon, got.lon);
        QCOMPARE(locator->palette().color(QPalette::Base), WindowColour());
        QCOMPARE(other->text(), otherBefore);
        // The map shows the new centre.
        QVERIFY(map->canvas->picture().title().contains(picked));
    }

    void dragSetsTheRadius_data() {
        QTest::addColumn<bool>("station1");
        QTest::addColumn<double>("km");
        QTest::addColumn<QString>("shown");
        QTest::newRow("region 1, 700 km") << true << 700.0 << QString();
        QTest::newRow("region 2, 450 km") << false << 450.0 << QString();
        QTest::newRow("beyond the rule's 1000 km") << true << 1900.0 << QString("1000");
    }

    // A drag from a point sets the radius to the matcher's distance from the
    // centre to the pointer, in whole km through the radius rule, which
    // clamps it to 1..1000.
    void dragSetsTheRadius() {
        QFETCH(bool, station1);
        QFETCH(double, km);
        QFETCH(QString, shown);
        const PathSettings& s = form->settings();
        const GeoPoint centre =
            station1 ? GeoPoint{s.stn1Lat, s.stn1Lon} : GeoPoint{s.stn2Lat, s.stn2Lon};
        // Due north of the centre, `km` away by the flat-earth rule.
        const GeoPoint end{centre.lat + km / 111.0, centre.lon};
        const QPointF from = onCanvas(centre);
        const QPointF to = onCanvas(end);
        const Qt::MouseButton button = station1 ? Qt::LeftButton : Qt::RightButton;
        sendMouse(map->canvas, QEvent::MouseButtonPress, from, button, button, Qt::NoModifier);
        sendMouse(map->canvas, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button,
                  Qt::NoModifier);
        sendMouse(map->canvas, QEvent::MouseMove, to, Qt::NoButton, button, Qt::NoModifier);
        // The map stood still during the drag: the pointer is where it was.
        const std::optional<GeoPoint> under = map->canvas->pointAt(to);
        QVERIFY(under.has_value());
        sendMouse(map->canvas, QEvent::MouseButtonRelease, to, button, Qt::NoButton,
                  Qt::NoModifier);

        QLineEdit* field = station1 ? form->km1_ed : form->km2_ed;
        const double reached = ApproxDistanceKm(centre.lat, centre.lon, under->lat, under->lon);
        QVERIFY2(std::abs(reached - km) < 30.0, qPrintable(QString::number(reached)));
        const QString expected =
            shown.isEmpty()
                ? QString::fromStdString(RealToText(std::round(reached), UserDecimalSeparator()))
                : shown;
        QCOMPARE(field->text(), expected);
        QCOMPARE(station1 ? s.km1 : s.km2, expected.toDouble());
        // The drag picked no locator.
        QCOMPARE(form->stn1ML_ed->text(), QString("EM89bt"));
        QCOMPARE(form->stn2ML_ed->text(), QString("JN18eu"));
    }

    // The wheel steps region 1's radius (Shift: region 2's) by 25 km a
    // notch, within the rule's 1..1000.
    void wheelStepsTheRadius() {
        const QPointF middle = QRectF(map->canvas->rect()).center();
        sendWheel(map->canvas, middle, 2, Qt::NoModifier);
        QCOMPARE(form->km1_ed->text(), QString("350"));
        sendWheel(map->canvas, middle, -1, Qt::ShiftModifier);
        QCOMPARE(form->km2_ed->text(), QString("275"));
        sendWheel(map->canvas, middle, -1, Qt::ShiftModifier, true);
        QCOMPARE(form->km2_ed->text(), QString("250"));
        sendWheel(map->canvas, middle, 40, Qt::NoModifier);
        QCOMPARE(form->km1_ed->text(), QString("1000"));
        sendWheel(map->canvas, middle, -80, Qt::ShiftModifier);
        QCOMPARE(form->km2_ed->text(), QString("1"));
        QCOMPARE(form->settings().km2, 1.0);
    }

    // Typed and left, a field moves the map too; the world is a tick away.
    void theMapFollowsTheFields() {
        form->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        form->stn2ML_ed->setFocus();
        form->stn2ML_ed->setText("JO62qm");
        QTest::keyClick(form->stn2ML_ed, Qt::Key_Tab);
        QCOMPARE(map->canvas->picture().title(),
                 QString("EM89bt within 300 km <-> JO62qm within 300 km"));
        QCOMPARE(map->canvas->picture().projection().view(), MapView::Path);
        map->worldBox->setChecked(true);
        QCOMPARE(map->canvas->picture().projection().view(), MapView::World);
        // A click on the world map picks a point far from the path.
        const QPointF at = onCanvas(pointOf("QF56mm"));
        QTest::mouseClick(map->canvas, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        QCOMPARE(form->stn1ML_ed->text().left(4), QString("QF56"));
    }

    // "Save picture..." writes the map shown, in the format its name asks for.
    void savePictureWritesTheMapShown() {
        const QTemporaryDir dir;
        for (const QString& name : {QString("map.svg"), QString("map.png")}) {
            desk.pictureFile = dir.filePath(name);
            QTest::mouseClick(map->saveButton, Qt::LeftButton);
            QFile saved(desk.pictureFile);
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray bytes = saved.readAll();
            if (name.endsWith("svg"))
                QVERIFY(bytes.contains("<title>spotlane: EM89bt within 300 km &lt;-&gt; JN18eu "
                                       "within 300 km</title>"));
            else
                QCOMPARE(QImage::fromData(bytes).size(), map->canvas->picture().size());
        }
        QVERIFY(desk.errors.isEmpty());
    }

    void escapeClosesAndTheWindowFitsOnTheScreen() {
        const QRect available = map->screen()->availableGeometry();
        QVERIFY2(available.contains(map->frameGeometry()),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(map->frameGeometry().x())
                                .arg(map->frameGeometry().y())
                                .arg(map->frameGeometry().width())
                                .arg(map->frameGeometry().height())));
        // Beside the main window where the screen has room for both.
        if (available.width() >= 1600)
            QVERIFY(!map->frameGeometry().intersects(form->frameGeometry()));
        QTest::keyClick(map, Qt::Key_Escape);
        QVERIFY(!map->isVisible());
        QVERIFY(form->isVisible());
        form->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QTRY_VERIFY(map->isVisible()); // a shortcut clicks its button a moment later
    }
};

QTEST_MAIN(MapWindowTest)
#include "map_window_test.moc"
