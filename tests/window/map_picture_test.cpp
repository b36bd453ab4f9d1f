// The map picture: the stations where their locators are, told apart by
// colour and sized by their spots; both regions and the path's figures; an
// SVG that stays well-formed whatever a locator holds.

#include <optional>

#include <QTest>
#include <QXmlStreamReader>

#include "core/locator.h"
#include "core/settings.h"
#include "picture/map_picture.h"

namespace {

QPointF drawnAt(const MapPicture& map, const char* locator) {
    GeoPoint p;
    if (!LocatorToLatLon(locator, p.lat, p.lon))
        qFatal("no locator %s", locator);
    const std::optional<QPointF> at = map.pixelOf(p);
    if (!at)
        qFatal("%s not on the map", locator);
    return *at;
}

bool reddish(QColor c) {
    return c.red() > c.blue() + 60 && c.red() > c.green() + 60;
}
bool bluish(QColor c) {
    return c.blue() > c.red() + 60;
}

} // namespace

class MapPictureTest : public QObject {
    Q_OBJECT

private slots:
    // A transmitter is a red mark, a receiver a blue one, at its locator; the
    // busiest station's mark is the largest, a single spot's the smallest.
    void stationsShowWhereAndHowBusy() {
        const PathSettings s = StartupSettings('.');
        Stations stations;
        stations.tx = {{"FN42ab", 400}, {"FN20", 1}};
        stations.rx = {{"JO22", 400}};
        const MapPicture map(s, stations, "path");
        const QImage picture = map.image();
        const QPointF busyTx = drawnAt(map, "FN42ab");
        const QPointF quietTx = drawnAt(map, "FN20");
        const QPointF busyRx = drawnAt(map, "JO22");
        QVERIFY(reddish(picture.pixelColor(busyTx.toPoint())));
        QVERIFY(reddish(picture.pixelColor(quietTx.toPoint())));
        QVERIFY(bluish(picture.pixelColor(busyRx.toPoint())));
        // 7 pixels out a busy mark still shows, a quiet one does not.
        const QPoint below(0, 5);
        QVERIFY(reddish(picture.pixelColor(busyTx.toPoint() + below)));
        QVERIFY(!reddish(picture.pixelColor(quietTx.toPoint() + below)));
        QVERIFY(bluish(picture.pixelColor(busyRx.toPoint() + QPoint(7, 0))));
    }

    // The path's length and bearings head the map in both views, a point
    // drawn leads back to its place, and the regions are filled around
    // their centres.
    void regionsAndPathInBothViews() {
        const PathSettings s = StartupSettings('.');
        for (const MapView view : {MapView::Path, MapView::World}) {
            const MapPicture map(s, {}, "EM89bt 300 km - JN18eu 300 km", view);
            QCOMPARE(map.image().size(), map.size());
            QCOMPARE(map.pathText(),
                     QString("Short path 6,559 km, bearing 50\u00b0 from EM89bt, 297\u00b0 "
                             "from JN18eu"));
            GeoPoint back;
            const QPointF centre2 = drawnAt(map, "JN18eu");
            QVERIFY(map.pointAt(centre2, back));
            QCOMPARE(PointToLocator(back.lat, back.lon).substr(0, 4), std::string("JN18"));
        }
        QCOMPARE(MapPicture::size(MapView::World).height() <
                     MapPicture::size(MapView::Path).height(),
                 true);
    }

    // A locator that does not decode leaves NO_POSITION in the settings:
    // that region and the path are left out, the other region still shows.
    void aCentreOffTheEarthIsLeftOut() {
        PathSettings s = StartupSettings('.');
        CommitLocator(s, Station::One, "SM89bt", '.'); // longitude NO_POSITION
        QCOMPARE(s.stn1Lon, NO_POSITION);
        for (const MapView view : {MapView::Path, MapView::World}) {
            const MapPicture map(s, {}, "path", view);
            QCOMPARE(map.pathText(), QString("No short path: SM89bt does not decode"));
            const QImage picture = map.image();
            const QPointF two = drawnAt(map, "JN18eu");
            const QColor inside = picture.pixelColor((two + QPointF(3, 3)).toPoint());
            QVERIFY2(inside.blue() > inside.green() + 20, qPrintable(inside.name()));
        }
    }

    void svgStaysWellFormed() {
        PathSettings s = StartupSettings('.');
        s.stn1ML = std::string("EM\x01\x1b", 4);
        Stations stations;
        stations.rx = {{std::string("JO\x02", 3), 2}};
        const QByteArray svg = MapPicture(s, stations, "title", MapView::World).svg();
        QXmlStreamReader xml(svg);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }
};

QTEST_MAIN(MapPictureTest)
#include "map_picture_test.moc"
