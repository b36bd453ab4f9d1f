// The heat-map picture against the grid it shows: the fixed, clipped margin
// scale centred on 0 dB, the count scale from a single spot, the text on the
// darkest and lightest cells, the subtitle's totals, and an SVG that stays
// well-formed whatever the locator holds. The seasonal picture keeps the
// same margin scale and legend.

#include <QTest>
#include <QXmlStreamReader>

#include "core/settings.h"
#include "picture/colour_maps.h"
#include "picture/compare_picture.h"
#include "picture/heat_map_picture.h"
#include "picture/heat_map_scale.h"
#include "picture/season_map_picture.h"
#include "support/margin_cells.h"

namespace {

constexpr int kBand20m = 5;

PathCell cell(int64_t count, int64_t sum) {
    PathCell c;
    c.count = count;
    c.sum = sum;
    return c;
}

// A cell of `count` spots whose average margin is `margin` dB.
PathCell marginCell(int64_t margin, int64_t count = 4) {
    return cell(count, margin * count);
}

QStringList labels(const HeatMapScale& scale) {
    QStringList shown;
    for (const HeatMapScale::Tick& tick : scale.ticks())
        shown << tick.label;
    return shown;
}

ScanAnswer answer() {
    return {StartupSettings('.'), {}, {}, {}};
}

// Every text element of an SVG, in order.
QStringList svgTexts(const QByteArray& svg) {
    QXmlStreamReader xml(svg);
    QStringList texts;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    return texts;
}

// The lightest and the darkest grey level (luminance) inside a cell: its
// fill and its text.
std::pair<int, int> lightnessRange(const QImage& picture, HeatMapKind kind, int hour, int band) {
    const QRect rect =
        HeatMapPicture(ScanAnswer{}).cellRect(kind, hour, band).adjusted(0, 0, -1, -1);
    int lightest = 0;
    int darkest = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int l = qGray(picture.pixel(x, y));
            lightest = std::max(lightest, l);
            darkest = std::min(darkest, l);
        }
    return {lightest, darkest};
}

} // namespace

class HeatMapPictureTest : public QObject {
    Q_OBJECT

private slots:
    void marginColours_data() {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("margin");
        QTest::addColumn<double>("diverging"); // where on the red-blue map
        QTest::newRow("default, 0 dB white") << -20 << 20 << 0 << 0.0;
        QTest::newRow("default, +10") << -20 << 20 << 10 << 0.5;
        QTest::newRow("default, -20 the darkest red") << -20 << 20 << -20 << -1.0;
        QTest::newRow("default, beyond +20 clipped") << -20 << 20 << 35 << 1.0;
        QTest::newRow("default, beyond -20 clipped") << -20 << 20 << -99 << -1.0;
        QTest::newRow("asymmetric, 0 dB still white") << -10 << 30 << 0 << 0.0;
        QTest::newRow("asymmetric, -5 half the red") << -10 << 30 << -5 << -0.5;
        QTest::newRow("asymmetric, +15 half the blue") << -10 << 30 << 15 << 0.5;
        QTest::newRow("asymmetric, +40 clipped") << -10 << 30 << 40 << 1.0;
    }

    // The colour of a margin depends on the margin and the scale only, not
    // on the other cells of the grid, so two pictures compare by colour.
    void marginColours() {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, margin);
        QFETCH(double, diverging);
        PathGrid quiet;
        quiet.at(0, 1) = marginCell(margin);
        PathGrid loud = quiet;
        loud.at(1, 1) = marginCell(-80);
        loud.at(2, 1) = marginCell(90);
        for (const PathGrid* grid : {&quiet, &loud}) {
            const HeatMapScale scale(HeatMapKind::Margin, *grid, {low, high});
            QCOMPARE(scale.colour(grid->at(0, 1)), DivergingColour(diverging));
        }
    }

    // The legend's ends say that they take everything beyond them.
    void marginLegend_data() {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("unit");
        QTest::newRow("default") << -20 << 20 << QStringList{"\u2264-20", "0", "\u2265+20"};
        QTest::newRow("0 dB too near an end for its label")
            << -3 << 30 << QStringList{"\u2264-3", "\u2265+30"};
    }

    void marginLegend() {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QStringList, shown);
        const HeatMapScale scale(HeatMapKind::Margin, PathGrid(), {low, high});
        QCOMPARE(labels(scale), shown);
        QCOMPARE(scale.colourAt(0.0), DivergingColour(-1.0));
        QCOMPARE(scale.colourAt(1.0), DivergingColour(1.0));
    }

    // The seasonal picture colours its cells and draws its legend over the
    // heat maps' margin scale, the default one or the one given, its ends
    // marked as taking everything beyond them.
    void seasonalPictureOnTheMarginScale_data() {
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<double>("diverging"); // where +15 dB falls on the red-blue map
        QTest::newRow("default") << -20 << 20 << QStringList{"\u2264-20", "0", "\u2265+20"} << 0.75;
        QTest::newRow("asymmetric")
            << -10 << 30 << QStringList{"\u2264-10", "0", "\u2265+30"} << 0.5;
    }

    void seasonalPictureOnTheMarginScale() {
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QStringList, shown);
        QFETCH(double, diverging);
        RangeAnswer range;
        range.from = range.to = YearMonth{2024, 3};
        range.months.push_back({range.from, 8, 4, {}, {}});
        range.months[0].grid.at(6, kBand20m) = marginCell(15);
        const SeasonMapPicture picture(StartupSettings('.'), range, {low, high});

        const QStringList texts = svgTexts(picture.svg());
        const auto legend = std::find(texts.begin(), texts.end(), shown.front());
        QVERIFY2(legend != texts.end(), qPrintable(texts.join(' ')));
        QCOMPARE(QStringList(legend, legend + shown.size()), shown);
        QCOMPARE(picture.image().pixelColor(picture.cellRect(0, 6, kBand20m).center()),
                 DivergingColour(diverging));
        QCOMPARE(SeasonMapPicture::marginColour(15, {low, high}), DivergingColour(diverging));
    }

    // Fewer than 4 spots have no average: "no data" in the margin map only.
    // The count map shows every count, and nothing for none.
    void fewSpots_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("marginText");
        QTest::addColumn<QString>("countText");
        QTest::newRow("none") << qint64(0) << "-"
                              << "";
        QTest::newRow("1") << qint64(1) << "-"
                           << "1";
        QTest::newRow("3") << qint64(3) << "-"
                           << "3";
        QTest::newRow("4") << qint64(4) << "2"
                           << "4";
    }

    void fewSpots() {
        QFETCH(qint64, count);
        QFETCH(QString, marginText);
        QFETCH(QString, countText);
        PathGrid grid;
        grid.at(0, 1) = cell(count, 2 * count);
        grid.at(1, 1) = cell(1200, 0);
        const HeatMapScale margins(HeatMapKind::Margin, grid);
        const HeatMapScale counts(HeatMapKind::Count, grid);
        QCOMPARE(margins.text(grid.at(0, 1)), marginText);
        QCOMPARE(margins.colour(grid.at(0, 1)).has_value(), count >= 4);
        QCOMPARE(counts.text(grid.at(0, 1)), countText);
        QCOMPARE(counts.colour(grid.at(0, 1)).has_value(), count >= 1);
    }

    // A count fits a cell in at most four characters, one decimal below 10
    // of its unit only, so that nothing rounds up to "10.0k" or "1000k".
    void shortCounts_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        const std::pair<qint64, const char*> cases[] = {
            {999, "999"},     {1000, "1.0k"},    {1249, "1.2k"},    {9949, "9.9k"},
            {9950, "10k"},    {9999, "10k"},     {10000, "10k"},    {35499, "35k"},
            {999499, "999k"}, {999500, "1.0M"},  {1449999, "1.4M"}, {9949999, "9.9M"},
            {9950000, "10M"}, {12000000, "12M"},
        };
        for (const auto& [count, text] : cases)
            QTest::newRow(text + QByteArray(" ") + QByteArray::number(count)) << count << text;
    }

    void shortCounts() {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(ShortCount(count), text);
    }

    // A single spot is the scale's start; a busiest cell of one spot still
    // gives a scale of 1 to 10, not 1 to 1 (and no 0/0).
    void countScaleFromOneSpot() {
        PathGrid grid;
        grid.at(0, 1) = cell(1, 0);
        const HeatMapScale scale(HeatMapKind::Count, grid);
        QCOMPARE(scale.colour(grid.at(0, 1)), ViridisColour(0.0));
        QCOMPARE(labels(scale), (QStringList{"1", "10"}));
        for (const HeatMapScale::Tick& tick : scale.ticks())
            QVERIFY(tick.fraction >= 0.0 && tick.fraction <= 1.0);

        grid.at(1, 1) = cell(5000, 0);
        const HeatMapScale busy(HeatMapKind::Count, grid);
        QCOMPARE(labels(busy), (QStringList{"1", "10", "100", "1.0k", "5.0k"}));
        QCOMPARE(busy.colour(grid.at(1, 1)), ViridisColour(1.0));
    }

    // Values are written light on the darkest cells and dark on the lightest.
    void textReadableOnDarkAndLightCells() {
        ScanAnswer a = answer();
        a.grid.at(0, kBand20m) = marginCell(-20, 100); // darkest red
        a.grid.at(1, kBand20m) = marginCell(20, 100);  // darkest blue
        a.grid.at(2, kBand20m) = marginCell(0, 900);   // white; 900: the busiest, yellow
        a.grid.at(3, kBand20m) = marginCell(0, 1);     // a single spot, dark violet
        const QImage picture = HeatMapPicture(a).image();
        struct Case {
            HeatMapKind kind;
            int hour;
            bool darkFill;
        };
        for (const Case c :
             {Case{HeatMapKind::Margin, 0, true}, Case{HeatMapKind::Margin, 1, true},
              Case{HeatMapKind::Margin, 2, false}, Case{HeatMapKind::Count, 2, false},
              Case{HeatMapKind::Count, 3, true}}) {
            const auto [lightest, darkest] = lightnessRange(picture, c.kind, c.hour, kBand20m);
            // Fill and text: one of them light, the other dark.
            QVERIFY2(darkest < 100 && lightest > 200,
                     qPrintable(QString("%1: %2..%3").arg(c.hour).arg(darkest).arg(lightest)));
            const QColor fill = picture.pixelColor(
                HeatMapPicture(ScanAnswer{}).cellRect(c.kind, c.hour, kBand20m).topLeft() +
                QPoint(1, 1));
            QCOMPARE(qGray(fill.rgb()) < 128, c.darkFill);
        }
    }

    // "N spots found of Mk read": the matches, then the thousands read; the
    // matches outside the nine bands are named, as no cell shows them.
    void subtitleTotals() {
        ScanAnswer a = answer();
        a.totals.thousands = 2;
        a.totals.matchCount = 17;
        a.grid.at(4, kBand20m) = cell(15, 0);
        QVERIFY2(
            HeatMapPicture(a).subtitle().endsWith(": 17 spots found (2 on other bands) of 2k read"),
            qPrintable(HeatMapPicture(a).subtitle()));
        a.totals.matchCount = 15;
        QVERIFY(HeatMapPicture(a).subtitle().endsWith(": 15 spots found of 2k read"));
        // A band shown has its spots in a cell; one not shown is "other".
        a.totals.matchCount = 18;
        a.grid.at(4, AnswerBandRow(5)) = cell(3, 0); // 60 m
        QVERIFY(HeatMapPicture(a).subtitle().endsWith(": 18 spots found of 2k read"));
        QVERIFY(HeatMapPicture(a, {}, {kBand20m})
                    .subtitle()
                    .endsWith(": 18 spots found (3 on other bands) of 2k read"));
    }

    // 60 m stands between 80 m and 40 m by default; a picture of other
    // bands has their rows only, and the tooltip names the band under it.
    void bandRows() {
        ScanAnswer a = answer();
        const int band60m = AnswerBandRow(5), band2m = AnswerBandRow(-112);
        a.grid.at(7, band60m) = marginCell(6);
        a.grid.at(7, band2m) = marginCell(-6);
        const HeatMapPicture standard(a);
        const QRect at80 = standard.cellRect(HeatMapKind::Margin, 7, 2);
        const QRect at60 = standard.cellRect(HeatMapKind::Margin, 7, band60m);
        QCOMPARE(at60.top(), at80.bottom() + 1);
        QCOMPARE(standard.cellRect(HeatMapKind::Margin, 7, 3).top(), at60.bottom() + 1);
        QVERIFY(standard.cellRect(HeatMapKind::Margin, 7, band2m).isEmpty());
        QCOMPARE(standard.tipAt(at60.center()).text, "7 UTC, 60 m: mean margin 6 dB, 4 spots");
        QVERIFY(standard.image().pixelColor(at60.topLeft() + QPoint(1, 1)).blue() > 200);

        const HeatMapPicture picked(a, {}, {band60m, band2m, kOtherBandRow});
        QVERIFY(picked.size().height() < standard.size().height());
        QVERIFY(picked.cellRect(HeatMapKind::Margin, 7, 2).isEmpty());
        const QRect at2 = picked.cellRect(HeatMapKind::Count, 7, band2m);
        QCOMPARE(picked.tipAt(at2.center()).text, "7 UTC, 2 m: mean margin -6 dB, 4 spots");
        QVERIFY(picked.image().pixelColor(at2.topLeft() + QPoint(1, 1)) !=
                HeatMapPicture::noSpotsColour());
        QVERIFY(svgTexts(picked.svg()).contains("other"));
    }

    // Markup characters and control bytes of a locator leave the SVG
    // well-formed, and its title reads back as the picture's.
    void svgWithAnyLocator() {
        ScanAnswer a = answer();
        a.settings.stn1ML = std::string("JN<&\x01\x1f", 6);
        a.grid.at(4, kBand20m) = marginCell(3);
        const HeatMapPicture picture(a);
        QXmlStreamReader xml(picture.svg());
        QString title;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"title")
                title = xml.readElementText();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(title.startsWith("spotlane: JN<& ("), qPrintable(title));
        QCOMPARE(title, "spotlane: " + picture.title() + ", " + picture.scope());
    }

    // Every picture names its path, its period (month or range, and days)
    // and its source in its title, and its SVG's title says the same.
    void everyPictureSaysWhatItShows() {
        PathSettings s = StartupSettings('.');
        s.daylo = 3;
        s.dayhi = 17;
        const QString path =
            QString::fromStdString(s.stn1ML + " within 300 km <-> " + s.stn2ML + " within 300 km");
        RangeAnswer range;
        range.from = {2023, 1};
        range.to = {2023, 12};
        range.source = "the library of months";
        Comparison comparison;
        comparison.a = {s, {}, {}, RecordFileScope(YearMonth{2024, 3}), {}};
        comparison.b = {s, {}, {}, RangeScope(range), {}};
        const HeatMapPicture unnoted({s, {}, {}, RecordFileScope(std::nullopt)});
        const HeatMapPicture noted({s, {}, {}, RecordFileScope(YearMonth{2024, 3})});
        const SeasonMapPicture season(s, range);
        const ComparePicture compared(comparison);
        const struct {
            const char* name;
            QString title;
            QByteArray svg;
            QStringList says;
        } cases[] = {
            {"heat maps, month unknown",
             unnoted.title() + '\n' + unnoted.scope(),
             unnoted.svg(),
             {"month unknown, days 3 to 17, from spotlane.dat"}},
            {"heat maps, a noted month",
             noted.title() + '\n' + noted.scope(),
             noted.svg(),
             {"2024-03, days 3 to 17, from spotlane.dat"}},
            {"seasonal picture",
             season.title() + '\n' + season.scope(),
             season.svg(),
             {path, "2023-01 to 2023-12, days 3 to 17, from the library of months"}},
            {"comparison",
             compared.title(),
             compared.svg(),
             {"A: " + path, "2024-03, days 3 to 17, from spotlane.dat", "B: " + path,
              "2023-01 to 2023-12, days 3 to 17, from the library of months"}},
        };
        for (const auto& c : cases) {
            QXmlStreamReader xml(c.svg);
            QString svgTitle;
            while (!xml.atEnd())
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"title")
                    svgTitle = xml.readElementText();
            for (const QString& said : c.says) {
                QVERIFY2(c.title.contains(said), qPrintable(QString(c.name) + ": " + c.title));
                QVERIFY2(svgTitle.contains(said), qPrintable(QString(c.name) + ": " + svgTitle));
            }
        }
        QVERIFY(noted.title().contains("JN18eu (48.8542, 2.3750) within 300 km"));
    }

    // The difference map: a difference beyond chance in its full colour, one
    // within chance paler and hatched, none where a side has too few spots.
    void differenceMapShowsWhatChanceCouldDo() {
        const PathSettings s = StartupSettings('.');
        const auto spread = [&s](const std::vector<int64_t>& margins) {
            return CellOfMargins(margins, s);
        };
        Comparison comparison;
        comparison.a.settings = comparison.b.settings = s;
        comparison.a.grid.at(1, kBand20m) = spread({0, 0, 0, 0});
        comparison.b.grid.at(1, kBand20m) = spread({5, 5, 5, 5}); // +5, certain
        comparison.a.grid.at(2, kBand20m) = spread({-20, 20, -20, 20});
        comparison.b.grid.at(2, kBand20m) = spread({-15, 25, -15, 25}); // +5, within chance
        comparison.a.grid.at(3, kBand20m) = spread({0, 0, 0});
        comparison.b.grid.at(3, kBand20m) = spread({5, 5, 5, 5});
        const ComparePicture compared(comparison);
        const QImage picture = compared.image();
        const auto corner = [&](int hour) {
            return picture.pixelColor(
                compared.cellRect(ComparePicture::Map::Difference, hour, kBand20m).topLeft() +
                QPoint(1, 1));
        };
        QCOMPARE(corner(1), ComparePicture::differenceColour(5));
        QVERIFY(corner(2) != ComparePicture::differenceColour(5));
        QVERIFY(qGray(corner(2).rgb()) > qGray(corner(1).rgb()));
        QCOMPARE(corner(3), HeatMapPicture::noDataColour());
    }
};

QTEST_MAIN(HeatMapPictureTest)
#include "heat_map_picture_test.moc"
