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
constexpr std::string_view kEndRow = "999999\t9\tend";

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

// One cell of a month: "sure,hour,band,count,sum,rxhex,txhex".
void addCell(std::string_view cell, const PathSettings& s, MonthCounts& month) {
    const std::vector<std::string_view> f = split(cell, ',');
    if (f.size() != 7)
        throw AppError::quoting("The ClickHouse server's answer holds '", cell,
                                "' where a cell belongs");
    if (number(f[0]) == 0) {
        const RegionHits rx = regionsOf(unhex(f[5]), s);
        const RegionHits tx = regionsOf(unhex(f[6]), s);
        if (!((rx.inRegion1 && tx.inRegion2) || (tx.inRegion1 && rx.inRegion2)))
            return;
    }
    const int64_t count = number(f[3]);
    month.matchCount += count;
    const int band = BandIndex(static_cast<int32_t>(number(f[2])));
    const int64_t hour = number(f[1]);
    if (band == 0 || hour < 0 || hour >= kHourCount)
        return;
    PathCell& c = month.grid.at(static_cast<int>(hour), band);
    c.count += count;
    c.sum += number(f[4]);
}

} // namespace

namespace {

// Each month's rows (kind 0), the rows of `more` (kind 1), and the end row
// (kind 9), in order.
std::string answerOf(const PathTable& table, const std::vector<MonthSpan>& spans,
                     const std::string& more) {
    const std::string time = ScanColumn(table.columns, "time", "toDateTime(0)");
    return "SELECT sl_m,sl_k,sl_v FROM (SELECT toYYYYMM(" + time +
           ",'UTC') AS sl_m,0 AS sl_k,toString(count()) AS sl_v FROM " + table.sql + " WHERE " +
           rangeCondition(time, spans) + " GROUP BY sl_m" + more + " UNION ALL SELECT toUInt32(" +
           std::to_string(kEndMonth) +
           ") AS sl_m,9 AS sl_k,'end' AS sl_v) ORDER BY sl_m,sl_k FORMAT TabSeparated";
}

} // namespace

std::string ScanColumn(const ScanColumns& columns, const std::string& name, const char* nullValue) {
    const std::string quoted = "`" + name + "`";
    return columns.at(name).nullable ? "ifNull(" + quoted + ", " + nullValue + ")" : quoted;
}

std::string BandExpression(const ScanColumns& columns) {
    std::string codes;
    for (const int32_t code : BandCodes)
        codes += (codes.empty() ? "" : ", ") + std::to_string(code);
    const std::string low = "bitAnd(" + ScanColumn(columns, "band", "0") + ", 255)";
    return "if(" + low + " IN (" + codes + "), " + low + ", 0)";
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
                    const PathSettings& s) {
    const ScanColumns& c = table.columns;
    const std::string time = ScanColumn(c, "time", "toDateTime(0)");
    const std::string range = rangeCondition(time, spans);
    const std::string monthOf = "toYYYYMM(" + time + ",'UTC') AS sl_m";
    const std::string rxLoc = ScanColumn(c, "rx_loc", "''");
    const std::string txLoc = ScanColumn(c, "tx_loc", "''");
    const double km[2] = {s.km1, s.km2};
    // Each distinct locator of either column is decided once, not each row:
    // bit 1 of its class when it may be within region 1 (within the margin
    // of the edge, or not decoded plainly), 2 when it surely is, 4 and 8 the
    // same for region 2. Only the locators that may be within one come
    // back, as two arrays that transform() looks a row's locator up in.
    // The empty locator is added to them as the class expression decides it
    // (never decoded: maybe within either region), so that they are never
    // empty, which transform() refuses; twice there, it is the same twice.
    // They are those of the months from the first span to the last, so
    // that the statement does not grow with the spans: a locator's class is
    // its own, and the months between only add locators no row asks about.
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
    const std::string classes =
        "WITH (SELECT tuple(arrayPushBack(groupArray(sl_l),''),arrayPushBack(groupArray(sl_c),5)) "
        "FROM (SELECT sl_l,toUInt8(" +
        maybe(0) + "+2*" + sure(0) + "+4*" + maybe(1) + "+8*" + sure(1) +
        ") AS sl_c FROM (SELECT " + rxLoc + " AS sl_l FROM " + table.sql + " WHERE " + between +
        " UNION ALL SELECT " + txLoc + " AS sl_l FROM " + table.sql + " WHERE " + between +
        ") GROUP BY sl_l HAVING sl_c>0)) AS sl_q ";
    // A row's classes, defined where the condition first asks for them.
    const auto classOf = [](const std::string& loc, const char* name) {
        return "(transform(" + loc + ",tupleElement(sl_q,1),tupleElement(sl_q,2),toUInt8(0)) AS " +
               name + ")";
    };
    const auto has = [](const std::string& locatorClass, int bit) {
        return "bitAnd(" + locatorClass + "," + std::to_string(bit) + ")>0";
    };
    const std::string maybePath = "((" + has(classOf(rxLoc, "sl_rc"), 1) + " AND " +
                                  has(classOf(txLoc, "sl_tc"), 4) + ") OR (" + has("sl_tc", 1) +
                                  " AND " + has("sl_rc", 4) + "))";
    const std::string surePath = "((" + has("sl_rc", 2) + " AND " + has("sl_tc", 8) + ") OR (" +
                                 has("sl_tc", 2) + " AND " + has("sl_rc", 8) + "))";
    std::string days;
    if (s.daylo > 1 || s.dayhi < 31)
        days = " AND toDayOfMonth(" + time + ",'UTC') BETWEEN " + std::to_string(s.daylo) +
               " AND " + std::to_string(s.dayhi);
    const std::string cells =
        classes + "SELECT " + monthOf + ",toHour(" + time + ",'UTC') AS sl_h," + BandExpression(c) +
        " AS sl_b," + surePath + " AS sl_sure,if(sl_sure,'',hex(" + rxLoc +
        ")) AS sl_lr,if(sl_sure,'',hex(" + txLoc + ")) AS sl_lt,count() AS sl_n,sum(toInt64(" +
        ScanColumn(c, "snr", "0") + ")-toInt64(" + ScanColumn(c, "power", "0") +
        ")) AS sl_s FROM " + table.sql + " WHERE " + range + days + " AND " + maybePath +
        " GROUP BY sl_m,sl_h,sl_b,sl_sure,sl_lr,sl_lt";
    return answerOf(table, spans,
                    " UNION ALL SELECT sl_m,1 AS sl_k,arrayStringConcat(groupArray(concat("
                    "toString(sl_sure),',',toString(sl_h),',',toString(sl_b),',',toString(sl_n),"
                    "',',toString(sl_s),',',sl_lr,',',sl_lt)),';') AS sl_v FROM (" +
                        cells + ") GROUP BY sl_m");
}

std::string MonthRowsSql(const PathTable& table, const std::vector<MonthSpan>& spans) {
    return answerOf(table, spans, "");
}

std::optional<std::map<int, MonthCounts>>
ReadPathAnswer(std::string_view answer, const PathSettings& s, std::string& error) {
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
        const std::size_t code = answer.find("Code: ");
        if (code != std::string_view::npos)
            error = std::string(answer.substr(code, answer.find('\n', code) - code));
        return std::nullopt;
    }
    std::map<int, MonthCounts> months;
    for (const std::string_view line :
         split(body.substr(0, lastLine == std::string_view::npos ? 0 : lastLine), '\n')) {
        if (line.empty())
            continue;
        const std::vector<std::string_view> f = split(line, '\t');
        if (f.size() != 3)
            throw AppError::quoting("The ClickHouse server's answer holds '", line,
                                    "' where a month belongs");
        const int key = static_cast<int>(number(f[0]));
        MonthCounts& month = months[key];
        month.month = key;
        if (number(f[1]) == 0) {
            month.recordsRead = number(f[2]);
        } else {
            for (const std::string_view cell : split(f[2], ';'))
                if (!cell.empty())
                    addCell(cell, s, month);
        }
    }
    return months;
}
