#include "engine/clickhouse_path_sql.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/year_month.h"
#include "path/matcher.h"

namespace {

// The answer's last row: a month no table holds.
constexpr int kEndMonth = 999999;
constexpr int kEndCount = 9;
constexpr std::string_view kEndRow = "999999\t9";

// A number as the statement holds it: every digit a double has.
std::string real(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The rows of the spans' months.
std::string rangeCondition(const std::string& time, const std::vector<MonthSpan>& spans) {
    std::string any;
    for (const MonthSpan& span : spans) {
        const int64_t first = std::min(MonthStartUtc(span.first), kLastDateTime);
        const int64_t last = std::min(MonthStartUtc(NextMonth(span.last)) - 1, kLastDateTime);
        any += (any.empty() ? "(" : " OR (") + time + " BETWEEN toDateTime(" +
               std::to_string(first) + ") AND toDateTime(" + std::to_string(last) + "))";
    }
    return any.empty() ? "0" : "(" + any + ")";
}

// A locator column's terms, as LocatorToLatLon and ApproxDistanceKm compute
// them but in Float64: each is defined once, under its name (`sl_`, then
// "r" or "t"), and named after.
struct LocatorTerms {
    std::string plain, plainName;             // decodes as the local code decodes it
    std::string distance[2], distanceName[2]; // to station 1 and 2, km
};

LocatorTerms locatorTerms(const std::string& loc, const std::string& p, const PathSettings& s) {
    const std::string n = "sl_" + p;
    const auto ch = [&](int i, bool sub) {
        return "reinterpretAsUInt8(substring(" + (sub ? "concat(" + n + "u,'MM')" : n + "u") + "," +
               std::to_string(i) + ",1))";
    };
    LocatorTerms t;
    // The first 6 bytes as a record keeps them, 4 or 6 of them, any case.
    t.plainName = n + "p";
    t.plain = "(match((upper(" + loc + ") AS " + n + "u),'^[A-R]{2}[0-9]{2}([A-X]{2}|$)') AS " +
              t.plainName + ")";
    // A 4-character locator stands for sub-square M M of its square.
    const std::string lat = "((((" + ch(6, true) + "-65)/24-89.9791667)+((" + ch(2, false) +
                            "-65)*10+" + ch(4, false) + "-48)) AS " + n + "lat)";
    const std::string lon = "((((" + ch(5, true) + "-65)/12-179.9583333)+((" + ch(1, false) +
                            "-65)*20+(" + ch(3, false) + "-48)*2)) AS " + n + "lon)";
    const double stationLat[2] = {s.stn1Lat, s.stn2Lat};
    const double stationLon[2] = {s.stn1Lon, s.stn2Lon};
    for (int i = 0; i < 2; ++i) {
        const std::string la = real(stationLat[i]);
        const std::string dl = n + "dl" + std::to_string(i);
        const std::string pointLat = i == 0 ? lat : n + "lat";
        const std::string pointLon = i == 0 ? lon : n + "lon";
        t.distanceName[i] = n + "d" + std::to_string(i);
        // The longitude difference is wrapped once, so that an undecoded
        // 999 stays out of reach.
        t.distance[i] = "(sqrt(pow((" + la + "-" + pointLat + ")*111,2)+pow(multiIf(((" +
                        real(stationLon[i]) + "-" + pointLon + ") AS " + dl + ")>180," + dl +
                        "-360," + dl + "<-180," + dl + "+360," + dl + ")*111*cos((" + la + "+" + n +
                        "lat)*pi()/360),2)) AS " + t.distanceName[i] + ")";
    }
    return t;
}

int64_t number(std::string_view text) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty())
        throw AppError::quoting("The ClickHouse server's answer holds '", text,
                                "' where a number belongs");
    return value;
}

std::string unhex(std::string_view hex) {
    const auto digit = [&](char ch) -> int {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        throw AppError::quoting("The ClickHouse server's answer holds '", hex,
                                "' where a locator belongs");
    };
    if (hex.size() % 2 != 0)
        digit('x');
    std::string text;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        text += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return text;
}

RegionHits regionsOf(std::string_view text, const PathSettings& s) {
    SpotLocator loc{};
    loc.length = static_cast<uint8_t>(std::min<std::size_t>(text.size(), 6));
    std::memcpy(loc.chars, text.data(), loc.length);
    return LocatorRegions(loc, s);
}

std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(by, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// The 24 numbers of an array as the server writes it: "[1,0,...]".
std::vector<int64_t> hourNumbers(std::string_view text) {
    if (!text.starts_with('[') || !text.ends_with(']'))
        throw AppError::quoting("The ClickHouse server's answer holds '", text,
                                "' where 24 numbers belong");
    // The totals of no rows at all hold empty arrays.
    std::vector<int64_t> values;
    if (text == "[]")
        values.resize(static_cast<std::size_t>(kHourCount));
    else
        for (const std::string_view value : split(text.substr(1, text.size() - 2), ','))
            values.push_back(number(value));
    if (values.size() != static_cast<std::size_t>(kHourCount))
        throw AppError::quoting("The ClickHouse server's answer holds '", text,
                                "' where 24 numbers belong");
    return values;
}

// The locator of a station's key (see PathSql): its length above bit 48,
// its bytes below, the first the lowest.
std::string keyLocator(std::string_view text) {
    const int64_t key = number(text);
    const int64_t length = key >> 48;
    if (key < 0 || length > 6)
        throw AppError::quoting("The ClickHouse server's answer holds '", text,
                                "' where a locator belongs");
    std::string locator;
    for (int64_t i = 0; i < length; ++i)
        locator += static_cast<char>((key >> (8 * i)) & 0xff);
    return locator;
}

} // namespace

std::vector<std::pair<std::string, int64_t>> ReadStationCounts(std::string_view text) {
    const auto malformed = [&] {
        return AppError::quoting("The ClickHouse server's answer holds '", text,
                                 "' where stations belong");
    };
    if (!text.starts_with("([") || !text.ends_with("])"))
        throw malformed();
    const std::size_t middle = text.find("],[");
    if (middle == std::string_view::npos)
        throw malformed();
    const std::string_view keys = text.substr(2, middle - 2);
    const std::string_view values = text.substr(middle + 3, text.size() - middle - 5);
    std::vector<std::pair<std::string, int64_t>> counts;
    if (keys.empty() != values.empty())
        throw malformed();
    if (keys.empty())
        return counts;
    const std::vector<std::string_view> k = split(keys, ',');
    const std::vector<std::string_view> v = split(values, ',');
    if (k.size() != v.size())
        throw malformed();
    for (std::size_t i = 0; i < k.size(); ++i)
        counts.emplace_back(keyLocator(k[i]), number(v[i]));
    return counts;
}

namespace {

// One line: month, band, sure, rx and tx locator in hex (empty where sure),
// the spots, per UTC hour the spots, their sum of snr - power and its sum
// of squares, and the spots of each transmitting and receiving locator, cut
// to the 6 bytes a record keeps.
struct CellLine {
    int month = 0;
    int64_t band = 0;
    bool sure = false;
    std::string_view rxHex, txHex;
    int64_t count = 0;
    std::vector<int64_t> hourCounts, hourSums, hourSquares;
    std::string_view transmitters, receivers;
};

CellLine cellLine(std::string_view line) {
    const std::vector<std::string_view> f = split(line, '\t');
    if (f.size() != 11)
        throw AppError::quoting("The ClickHouse server's answer holds '", line,
                                "' where a cell belongs");
    CellLine c;
    c.month = static_cast<int>(number(f[0]));
    c.band = number(f[1]);
    c.sure = number(f[2]) != 0;
    c.rxHex = f[3];
    c.txHex = f[4];
    c.count = number(f[5]);
    c.hourCounts = hourNumbers(f[6]);
    c.hourSums = hourNumbers(f[7]);
    c.hourSquares = hourNumbers(f[8]);
    c.transmitters = f[9];
    c.receivers = f[10];
    return c;
}

// Adds a line's spots to its month, deciding here those that came back per
// locator.
void addCells(const CellLine& c, const PathSettings& s, MonthCounts& month) {
    if (!c.sure) {
        const RegionHits rx = regionsOf(unhex(c.rxHex), s);
        const RegionHits tx = regionsOf(unhex(c.txHex), s);
        if (!((rx.inRegion1 && tx.inRegion2) || (tx.inRegion1 && rx.inRegion2)))
            return;
    }
    for (const auto& [locator, spots] : ReadStationCounts(c.transmitters))
        month.stations.addTx(locator, spots);
    for (const auto& [locator, spots] : ReadStationCounts(c.receivers))
        month.stations.addRx(locator, spots);
    month.matchCount += c.count;
    const int band = BandRowOfLowByte(c.band);
    for (int hour = 0; hour < kHourCount; ++hour) {
        PathCell& cell = month.grid.at(hour, band);
        const auto h = static_cast<std::size_t>(hour);
        cell.count += c.hourCounts[h];
        cell.sum += c.hourSums[h];
        cell.snrSquares += c.hourSquares[h];
    }
}

// The text of the error that ended an answer, if the server wrote one.
std::string errorIn(std::string_view answer) {
    const std::size_t code = answer.find("Code: ");
    if (code == std::string_view::npos)
        return {};
    return std::string(answer.substr(code, answer.find('\n', code) - code));
}

} // namespace

namespace {

// Each month's rows, then the end row.
std::string monthRowsOf(const PathTable& table, const std::vector<MonthSpan>& spans) {
    const std::string time = ScanColumn(table.columns, "time", "toDateTime(0)");
    return "SELECT sl_m,sl_v FROM (SELECT toYYYYMM(" + time +
           ",'UTC') AS sl_m,count() AS sl_v FROM " + table.sql + " WHERE " +
           rangeCondition(time, spans) + " GROUP BY sl_m UNION ALL SELECT toUInt32(" +
           std::to_string(kEndMonth) + ") AS sl_m,toUInt64(" + std::to_string(kEndCount) +
           ") AS sl_v) ORDER BY sl_m FORMAT TabSeparated";
}

} // namespace

std::string ScanColumn(const ScanColumns& columns, const std::string& name, const char* nullValue) {
    const std::string quoted = "`" + name + "`";
    return columns.at(name).nullable ? "ifNull(" + quoted + ", " + nullValue + ")" : quoted;
}

std::string BandExpression(const ScanColumns& columns) {
    return "bitAnd(" + ScanColumn(columns, "band", "0") + ", 255)";
}

std::string StationCountsSql(const std::string& loc, const std::string& name) {
    return "sumMap([reinterpretAsUInt64(substring(" + loc + ",1,6) AS " + name + ")+length(" +
           name + ")*281474976710656],[toUInt64(1)])";
}

int BandRowOfLowByte(int64_t lowByte) {
    return AnswerBandRow(static_cast<int8_t>(static_cast<uint8_t>(lowByte & 0xff)));
}

int64_t MonthStartUtc(int month) {
    return FirstDayOf(YearMonth{month / 100, month % 100}) * 86400;
}

int NextMonth(int month) {
    return month % 100 == 12 ? (month / 100 + 1) * 100 + 1 : month + 1;
}

std::vector<MonthSpan> MonthSpans(const std::vector<int>& months) {
    std::vector<MonthSpan> spans;
    for (const int month : months) {
        if (!spans.empty() && NextMonth(spans.back().last) == month)
            spans.back().last = month;
        else
            spans.push_back({month, month});
    }
    return spans;
}

std::string PathSql(const PathTable& table, const std::vector<MonthSpan>& spans,
                    const PathSettings& s, bool stations) {
    const ScanColumns& c = table.columns;
    const std::string time = ScanColumn(c, "time", "toDateTime(0)");
    const std::string range = rangeCondition(time, spans);
    const std::string rxLoc = ScanColumn(c, "rx_loc", "''");
    const std::string txLoc = ScanColumn(c, "tx_loc", "''");
    const double km[2] = {s.km1, s.km2};
    // Each distinct locator of a column is decided once, not each row: bit 1
    // of its class when it may be within region 1 (within the margin of the
    // edge, or not decoded plainly), 2 when it surely is, 4 and 8 the same
    // for region 2. Only the locators that may be within one come back, as
    // two arrays that transform() looks a row's locator up in. The empty
    // locator is added to them as the class expression decides it (never
    // decoded: maybe within either region), so that they are never empty,
    // which transform() refuses; twice there, it is the same twice.
    // They are those of the months from the first span to the last, so that
    // the statement does not grow with the spans: a locator's class is its
    // own, and the months between only add locators no row asks about.
    // Each column has its own look-up: the server runs a scalar subquery
    // once for each place the statement names it, and the distinct values
    // of one column come far sooner than those of both. The arrays are
    // sorted: run twice over a Distributed table, whose shards answer in any
    // order, a look-up must give the same arrays, or the statement the
    // shards get names two values by one alias.
    const std::string between = rangeCondition(time, {{spans.front().first, spans.back().last}});
    const LocatorTerms t = locatorTerms("sl_l", "q", s);
    const auto maybe = [&](int i) {
        return "(NOT " + (i == 0 ? t.plain : t.plainName) + " OR " + t.distance[i] +
               "<=" + real(km[i] + kDistanceMargin) + ")";
    };
    const auto sure = [&](int i) {
        return "(" + t.plainName + " AND " + t.distanceName[i] +
               "<=" + real(km[i] - kDistanceMargin) + ")";
    };
    const auto classes = [&](const std::string& loc, const char* name) {
        return "(SELECT tuple(arrayPushBack(arrayMap(t->tupleElement(t,1),arraySort(groupArray(("
               "sl_l,sl_c))) AS sl_s),''),arrayPushBack(arrayMap(t->tupleElement(t,2),sl_s),5)) "
               "FROM (SELECT " +
               loc + " AS sl_l,toUInt8(" + maybe(0) + "+2*" + sure(0) + "+4*" + maybe(1) + "+8*" +
               sure(1) + ") AS sl_c FROM " + table.sql + " WHERE " + between +
               " GROUP BY sl_l HAVING sl_c>0)) AS " + name;
    };
    // A row's classes, defined where the condition first asks for them.
    const auto classOf = [](const std::string& loc, const char* lookUp, const char* name) {
        return "(transform(" + loc + ",tupleElement(" + lookUp + ",1),tupleElement(" + lookUp +
               ",2),toUInt8(0)) AS " + name + ")";
    };
    const auto has = [](const std::string& locatorClass, int bit) {
        return "bitAnd(" + locatorClass + "," + std::to_string(bit) + ")>0";
    };
    const std::string maybePath = "((" + has(classOf(rxLoc, "sl_qr", "sl_rc"), 1) + " AND " +
                                  has(classOf(txLoc, "sl_qt", "sl_tc"), 4) + ") OR (" +
                                  has("sl_tc", 1) + " AND " + has("sl_rc", 4) + "))";
    const std::string surePath = "((" + has("sl_rc", 2) + " AND " + has("sl_tc", 8) + ") OR (" +
                                 has("sl_tc", 2) + " AND " + has("sl_rc", 8) + "))";
    std::string days;
    if (s.daylo > 1 || s.dayhi < 31)
        days = " AND toDayOfMonth(" + time + ",'UTC') BETWEEN " + std::to_string(s.daylo) +
               " AND " + std::to_string(s.dayhi);
    // One line per month, band and (for the rows not surely on the path)
    // pair of locators, its hours as arrays, so that even twenty years of
    // cells stay far below a cap on a result's rows. The server's version
    // lets a lambda see no column, so each row's hour and value come in as
    // arrays of 24 alike. The totals line that WITH TOTALS adds counts every
    // row aggregated, which a cut answer's lines do not add up to.
    // The stations come on the same lines (StationCountsSql), so that they
    // add no line.
    const std::string hour = "toHour(" + time + ",'UTC')";
    const std::string value =
        "toInt64(" + ScanColumn(c, "snr", "0") + ")-toInt64(" + ScanColumn(c, "power", "0") + ")";
    const auto station = [&](const std::string& loc, const std::string& name) -> std::string {
        return stations ? StationCountsSql(loc, name) : "([],[])";
    };
    return "WITH " + classes(rxLoc, "sl_qr") + "," + classes(txLoc, "sl_qt") + " SELECT toYYYYMM(" +
           time + ",'UTC') AS sl_m," + BandExpression(c) + " AS sl_b," + surePath +
           " AS sl_sure,if(sl_sure,'',hex(" + rxLoc + ")) AS sl_lr,if(sl_sure,'',hex(" + txLoc +
           ")) AS sl_lt,count() AS sl_n,"
           "sumForEach(arrayMap((i,h)->toUInt64(i=h),range(24) AS sl_r,arrayResize([" +
           hour + "],24," + hour +
           ") AS sl_hh)) AS sl_hn,"
           "sumForEach(arrayMap((i,h,v)->if(i=h,v,0),sl_r,sl_hh,arrayResize([" +
           value + "],24," + value +
           ") AS sl_hv)) AS sl_hs,"
           "sumForEach(arrayMap((i,h,v)->if(i=h,v*v,0),sl_r,sl_hh,sl_hv)) AS sl_hq," +
           station(txLoc, "sl_st") + "," + station(rxLoc, "sl_sr") + " FROM " + table.sql +
           " WHERE " + range + days + " AND " + maybePath +
           " GROUP BY sl_m,sl_b,sl_sure,sl_lr,sl_lt WITH TOTALS FORMAT TabSeparated";
}

std::string MonthRowsSql(const PathTable& table, const std::vector<MonthSpan>& spans) {
    return monthRowsOf(table, spans);
}

std::optional<std::map<int, int64_t>> ReadMonthRows(std::string_view answer, std::string& error) {
    error.clear();
    // Whole only with the end row last: a limit on the result's rows or
    // bytes cuts an ordered answer before it, and an error the server meets
    // while it streams follows the rows it had sent.
    std::string_view body = answer;
    if (body.ends_with('\n'))
        body.remove_suffix(1);
    const std::size_t lastLine = body.rfind('\n');
    const std::string_view last =
        body.substr(lastLine == std::string_view::npos ? 0 : lastLine + 1);
    if (last != kEndRow) {
        error = errorIn(answer);
        return std::nullopt;
    }
    std::map<int, int64_t> months;
    for (const std::string_view line :
         split(body.substr(0, lastLine == std::string_view::npos ? 0 : lastLine), '\n')) {
        if (line.empty())
            continue;
        const std::vector<std::string_view> f = split(line, '\t');
        if (f.size() != 2)
            throw AppError::quoting("The ClickHouse server's answer holds '", line,
                                    "' where a month belongs");
        months[static_cast<int>(number(f[0]))] = number(f[1]);
    }
    return months;
}

std::optional<std::map<int, MonthCounts>>
ReadPathAnswer(std::string_view answer, const PathSettings& s, std::string& error) {
    error.clear();
    // Whole only when its lines add up to its totals line, which follows an
    // empty line: a limit on the result's rows cuts lines away or the totals
    // with them, and an error the server meets while it streams follows the
    // lines it had sent.
    std::string_view body = answer;
    if (body.ends_with('\n'))
        body.remove_suffix(1);
    const std::size_t totalsStart = body.rfind('\n');
    const bool framed = totalsStart != std::string_view::npos &&
                        (totalsStart == 0 || body[totalsStart - 1] == '\n');
    std::optional<CellLine> totals;
    if (framed && errorIn(answer).empty()) {
        try {
            totals = cellLine(body.substr(totalsStart + 1));
        } catch (const AppError&) {
            // the answer ends within a line: cut there
        }
    }
    std::vector<CellLine> lines;
    int64_t spots = 0;
    if (totals && totalsStart > 0)
        for (const std::string_view line : split(body.substr(0, totalsStart - 1), '\n')) {
            lines.push_back(cellLine(line));
            spots += lines.back().count;
        }
    if (!totals || spots != totals->count) {
        error = errorIn(answer);
        return std::nullopt;
    }
    std::map<int, MonthCounts> months;
    for (const CellLine& line : lines) {
        MonthCounts& month = months[line.month];
        month.month = line.month;
        addCells(line, s, month);
    }
    return months;
}
