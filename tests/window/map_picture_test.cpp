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

    // The path's length and bearings head the map in both views, and a
    // point drawn leads back to its place.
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
        QVERIFY(MapPicture::size(MapView::World).height() <
                MapPicture::size(MapView::Path).height());
    }

    // A region is filled around its centre and nowhere else: the world view
    // (which no radius moves) against the same with radii of 1 km.
    void regionsAreFilledAroundTheirCentres() {
        PathSettings wide = StartupSettings('.');
        wide.km1 = wide.km2 = 1000.0;
        PathSettings narrow = wide;
        narrow.km1 = narrow.km2 = 1.0;
        const MapPicture map(wide, {}, "path", MapView::World);
        const QImage withRegions = map.image();
        const QImage without = MapPicture(narrow, {}, "path", MapView::World).image();
        for (const char* centre : {"EM89bt", "JN18eu"}) {
            const QPoint at = drawnAt(map, centre).toPoint();
            QVERIFY(withRegions.pixel(at + QPoint(12, 12)) != without.pixel(at + QPoint(12, 12)));
            QCOMPARE(withRegions.pixel(at + QPoint(-60, 60)), without.pixel(at + QPoint(-60, 60)));
        }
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
        }
        // Region 2 still shows, region 1 not at all.
        s.km2 = 1000.0;
        PathSettings narrow = s;
        narrow.km2 = 1.0;
        const MapPicture map(s, {}, "path", MapView::World);
        const QImage withRegion = map.image();
        const QImage without = MapPicture(narrow, {}, "path", MapView::World).image();
        const QPoint two = drawnAt(map, "JN18eu").toPoint() + QPoint(12, 12);
        QVERIFY(withRegion.pixel(two) != without.pixel(two));
        s.km2 = 1.0;
        s.km1 = 1000.0;
        // The legend names the radius; the map shows nothing of it.
        QCOMPARE(MapPicture(s, {}, "path", MapView::World).image().copy(map.mapRect()),
                 without.copy(map.mapRect()));
    }

    // The shores' rings fill land, lakes within it as water, and Antarctica
    // down to the pole; points clear of the fields' lines and labels.
    void landAndWaterAreTold() {
        const MapPicture map(StartupSettings('.'), {}, "path", MapView::World);
        const QImage picture = map.image();
        const auto colourAt = [&](double lat, double lon) {
            const std::optional<QPointF> at = map.pixelOf({lat, lon});
            if (!at)
                qFatal("%f, %f not on the map", lat, lon);
            return picture.pixel(at->toPoint());
        };
        const QRgb land = colourAt(21.5, 5.0);  // the Sahara
        const QRgb sea = colourAt(21.5, -35.0); // the Atlantic
        QVERIFY(land != sea);
        QCOMPARE(colourAt(-81.5, 35.0), land);  // Antarctica
        QCOMPARE(colourAt(41.5, 50.5), sea);    // the Caspian Sea
        QCOMPARE(colourAt(-31.5, 135.0), land); // Australia, east of 0 and ...
        QCOMPARE(colourAt(61.5, -105.0), land); // ... Canada, west of it
        QCOMPARE(colourAt(-31.5, -135.0), sea); // the Pacific
    }

    void svgStaysWellFormed() {
        PathSettings s = StartupSettings('.');
        s.stn1ML = std::string("EM\x01\x1b", 4);
        Stations stations;
        stations.rx = {{std::string("JO\x02", 3), 2}};
        const QByteArray svg = MapPicture(s, stations, QString("ti\x01tle"), MapView::World).svg();
        QXmlStreamReader xml(svg);
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }
};

QTEST_MAIN(MapPictureTest)
#include "map_picture_test.moc"
