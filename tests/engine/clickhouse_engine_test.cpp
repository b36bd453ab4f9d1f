#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/locator.h"
#include "core/progress.h"
#include "engine/archive_row.h"
#include "engine/clickhouse_cache.h"
#include "engine/clickhouse_http.h"
#include "engine/clickhouse_path_sql.h"
#include "engine/clickhouse_scan.h"
#include "engine/clickhouse_table.h"
#include "engine/native_block.h"
#include "support/error_message.h"
#include "support/temp_dir.h"

namespace {

// The shown URL never has a query: the server also reads the user and the
// password there, and the rest of it is sent, not shown.
TEST(ClickHouseUrlTest, CredentialsAreKeptApartFromTheShownUrl) {
    const struct {
        const char* url;
        const char* envUser;
        const char* envPassword;
        const char* shown;
        const char* query;
        const char* user;
        const char* password;
    } cases[] = {
        {"http://ham:73%20de%20x@127.0.0.1:8123/", nullptr, nullptr, "http://127.0.0.1:8123/", "",
         "ham", "73 de x"},
        {"https://db.example:8443/?database=wspr#x", "env", "pw", "https://db.example:8443/",
         "database=wspr", "env", "pw"},
        {"http://ham@127.0.0.1:8123", nullptr, "pw", "http://127.0.0.1:8123/", "", "ham", "pw"},
        {"http://127.0.0.1:8123/", nullptr, nullptr, "http://127.0.0.1:8123/", "", "", ""},
        {"http://127.0.0.1:8123/?user=ham&password=se%26cr+et", "env", "pw",
         "http://127.0.0.1:8123/", "", "ham", "se&cr et"},
        {"http://ham:pw@host/?readonly=1&password=other&database=wspr", nullptr, nullptr,
         "http://host/", "readonly=1&database=wspr", "ham", "pw"},
    };
    for (const auto& c : cases) {
        const ClickHouseServer s = ParseClickHouseUrl(c.url, c.envUser, c.envPassword, 7);
        EXPECT_EQ(s.url, c.shown) << c.url;
        EXPECT_EQ(s.query, c.query) << c.url;
        EXPECT_EQ(s.user, c.user) << c.url;
        EXPECT_EQ(s.password, c.password) << c.url;
        EXPECT_EQ(s.timeoutSeconds, 7);
    }
}

TEST(ClickHouseUrlTest, RefusesOtherSchemesWithoutQuotingTheUrl) {
    for (const char* url : {"ftp://u:secret@host/", "u:secret@host", "", "http://a b@host/"})
        EXPECT_EQ(MessageOf([&] { ParseClickHouseUrl(url, nullptr, nullptr, 1); }),
                  "The ClickHouse URL must have the form http://[USER:PASSWORD@]HOST[:PORT]/")
            << url;
}

TEST(ClickHouseTableTest, TableNamesAreTwoIdentifiers) {
    EXPECT_EQ(ParseTableName("wspr.rx")->sql(), "`wspr`.`rx`");
    EXPECT_EQ(ParseTableName("_db9.t_2")->name(), "_db9.t_2");
    for (const char* bad : {"wspr", "wspr.", ".rx", "wspr.rx.x", "9db.rx", "wspr.rx;DROP",
                            "wspr.`rx`", "wspr. rx", "w-s.rx"})
        EXPECT_FALSE(ParseTableName(bad)) << bad;
}

TEST(ClickHouseTableTest, ColumnTypesWithoutTheirStorageWrappers) {
    const struct {
        const char* type;
        const char* base;
        bool nullable;
        bool lowCardinality;
    } cases[] = {
        {"Int8", "Int8", false, false},
        {"Nullable(Int8)", "Int8", true, false},
        {"String", "String", false, false},
        {"LowCardinality(String)", "String", false, true},
        {"LowCardinality(Nullable(String))", "String", true, true},
        {"DateTime('UTC')", "DateTime", false, false},
        {"Nullable(DateTime('Asia/Kolkata'))", "DateTime", true, false},
        {"DateTime64(3)", "DateTime64(3)", false, false},
        {"Array(Int8)", "Array(Int8)", false, false},
    };
    for (const auto& c : cases) {
        const ColumnType t = ParseColumnType(c.type);
        EXPECT_EQ(t.base, c.base) << c.type;
        EXPECT_EQ(t.nullable, c.nullable) << c.type;
        EXPECT_EQ(t.lowCardinality, c.lowCardinality) << c.type;
    }
}

TEST(ClickHouseTextTest, TabSeparatedFieldsRoundTrip) {
    const std::string nasty = std::string("a\tb\nc\\d\re", 10) + std::string(1, '\0') + "'";
    const std::vector<std::string> fields =
        TsvFields(TsvEscape(nasty) + "\t" + TsvEscape("") + "\tDateTime(\\'UTC\\')");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], nasty);
    EXPECT_EQ(fields[1], "");
    EXPECT_EQ(fields[2], "DateTime('UTC')");
    EXPECT_EQ(TsvEscape(nasty).find_first_of(std::string("\t\n\r\0", 4)), std::string::npos);
}

TEST(ClickHouseTextTest, StringLiteralsEscapeQuotesBackslashesAndZeros) {
    EXPECT_EQ(SqlString("wspr"), "'wspr'");
    EXPECT_EQ(SqlString(std::string("a'b\\c\0", 6)), "'a\\'b\\\\c\\0'");
}

TEST(ClickHouseMonthTest, MonthsAndTheirFirstSecondInUtc) {
    EXPECT_EQ(MonthStartUtc(197001), 0);
    EXPECT_EQ(MonthStartUtc(202003), 1583020800);
    EXPECT_EQ(MonthStartUtc(210602), 4294425600); // the last month a DateTime reaches
    EXPECT_EQ(MonthOfTime(0), 197001);
    EXPECT_EQ(MonthOfTime(1583020799), 202002); // 2020-02-29 23:59:59
    EXPECT_EQ(MonthOfTime(1583020800), 202003);
    EXPECT_EQ(MonthOfTime(4294967295u), 210602);
}

// A path between two regions of `km` each around the centres of two
// locators.
PathSettings pathOf(const char* loc1, const char* loc2, double km) {
    PathSettings s;
    LocatorToLatLon(loc1, s.stn1Lat, s.stn1Lon);
    LocatorToLatLon(loc2, s.stn2Lat, s.stn2Lon);
    s.km1 = km;
    s.km2 = km;
    return s;
}

PathTable publicTable(bool nullable) {
    PathTable t;
    t.sql = "`wspr`.`rx`";
    for (const char* name : {"time", "band", "rx_loc", "tx_loc", "snr", "power"})
        t.columns[name] = ColumnType{"", nullable};
    return t;
}

// The statement's length does not grow with the regions, and the URL stays
// under the 8 KiB that proxies in front of public servers accept, with every
// digit of every number and up to a dozen spans of months.
TEST(ClickHousePathSqlTest, TheUrlStaysUnder8KiBWhateverTheRegions) {
    const ClickHouseServer server =
        ParseClickHouseUrl("https://db1.wspr.live/?database=wspr", nullptr, nullptr, 1);
    std::vector<int> everyOther;
    for (int month = 200801; month <= 202712; month = NextMonth(NextMonth(month)))
        everyOther.push_back(month);
    everyOther.resize(12);
    std::size_t longest = 0;
    for (const PathSettings& s0 : {pathOf("RL90xm", "AL00am", 1000), pathOf("FN42", "JO62", 1),
                                   pathOf("AR09ax", "RA90xa", 999.999999999)}) {
        PathSettings s = s0;
        s.stn1Lat += 1.0 / 3; // all 17 digits
        s.daylo = 12;
        s.dayhi = 29;
        for (const bool nullable : {false, true}) {
            const std::string one = PathSql(publicTable(nullable), {{200801, 202712}}, s, true);
            const std::string many =
                PathSql(publicTable(nullable), MonthSpans(everyOther), s, true);
            longest = std::max(longest, ClickHouseGetUrlBytes(server, many));
            EXPECT_LT(ClickHouseGetUrlBytes(server, one), 8000u);
        }
    }
    EXPECT_LT(longest, 8000u);
    EXPECT_EQ(MonthSpans(everyOther).size(), 12u);
}

// Nothing the user typed enters the statement: the locators as typed are
// not in it, only the numbers of their centres; and each month span is one
// time interval.
TEST(ClickHousePathSqlTest, OnlyNumbersWeProducedEnterTheStatement) {
    PathSettings s = pathOf("FN42", "JO62", 500);
    s.stn1ML = "FN42'); DROP TABLE wspr.rx; --";
    s.stn2ML = "JO62\\'";
    const std::string sql =
        PathSql(publicTable(false), MonthSpans({202001, 202002, 202005}), s, true);
    EXPECT_EQ(sql.find("DROP"), std::string::npos);
    EXPECT_EQ(sql, PathSql(publicTable(false), MonthSpans({202001, 202002, 202005}),
                           pathOf("FN42", "JO62", 500), true));
    EXPECT_NE(sql.find("BETWEEN toDateTime(1577836800) AND toDateTime(1583020799)"),
              std::string::npos); // 2020-01 .. 2020-02
    EXPECT_NE(sql.find("BETWEEN toDateTime(1588291200) AND toDateTime(1590969599)"),
              std::string::npos); // 2020-05
    EXPECT_TRUE(sql.ends_with("FORMAT TabSeparated"));
    // The stations are counted only when asked for.
    EXPECT_NE(sql.find("sumMap"), std::string::npos);
    EXPECT_EQ(PathSql(publicTable(false), MonthSpans({202001}), s, false).find("sumMap"),
              std::string::npos);
    const std::vector<MonthSpan> spans = MonthSpans({201912, 202001, 202003});
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].first, 201912);
    EXPECT_EQ(spans[0].last, 202001);
}

// Hours as the server writes them: `count` spots at `hour`, `sum` their
// snr - power.
// A station's key as the statement makes it: the bytes as a little-endian
// number, the length times 2^48.
std::string stationKey(std::string_view locator) {
    uint64_t key = uint64_t{locator.size()} << 48;
    for (std::size_t i = 0; i < locator.size(); ++i)
        key |= uint64_t{static_cast<unsigned char>(locator[i])} << (8 * i);
    return std::to_string(key);
}

// One side's stations as sumMap writes them.
std::string stationMap(const std::vector<std::pair<std::string, int64_t>>& stations) {
    std::string keys, values;
    for (const auto& [locator, spots] : stations) {
        keys += (keys.empty() ? "" : ",") + stationKey(locator);
        values += (values.empty() ? "" : ",") + std::to_string(spots);
    }
    return "([" + keys + "],[" + values + "])";
}

// A line's hour arrays (the spots, sums and squares of one hour) and its
// stations.
std::string hourArrays(int hour, int64_t count, int64_t sum, int64_t squares = 0,
                       const std::string& stations = "([],[])\t([],[])") {
    std::string counts, sums, squaresText;
    for (int h = 0; h < 24; ++h) {
        counts += (h ? "," : "") + std::to_string(h == hour ? count : 0);
        sums += (h ? "," : "") + std::to_string(h == hour ? sum : 0);
        squaresText += (h ? "," : "") + std::to_string(h == hour ? squares : 0);
    }
    return "[" + counts + "]\t[" + sums + "]\t[" + squaresText + "]\t" + stations;
}

// A cells answer is taken only when its lines add up to the totals line
// after them; cut after any line, or ended by an error the server met while
// it streamed, it is none. The months' rows are taken only with their end
// row last.
TEST(ClickHousePathAnswerTest, OnlyAWholeAnswerIsTaken) {
    const PathSettings s = pathOf("FN42", "JO62", 500);
    // Bands by their low byte: 14 (20 m), 144 (2 m), 7 (40 m); the
    // stations of a line on the path and the squares of its margins.
    const std::string whole =
        "202001\t14\t1\t\t\t2\t" +
        hourArrays(3, 2, -40, 802,
                   stationMap({{"FN42ab", 2}}) + "\t" + stationMap({{"JO62", 1}, {"jo62", 1}})) +
        "\n" + "202001\t144\t1\t\t\t1\t" +
        hourArrays(4, 1, -9, 81,
                   stationMap({{"FN42ab", 1}}) + "\t" + stationMap({{std::string("J\0", 2), 1}})) +
        "\n" + "202003\t7\t1\t\t\t1\t" + hourArrays(23, 1, 5) + "\n" + "\n" + "0\t0\t0\t\t\t4\t" +
        hourArrays(3, 4, -44) + "\n";
    std::string error;
    const auto months = ReadPathAnswer(whole, s, error);
    ASSERT_TRUE(months);
    EXPECT_EQ(months->size(), 2u);
    EXPECT_EQ(months->at(202001).matchCount, 3);
    const PathCell& twenty = months->at(202001).grid.at(3, BandIndex(14));
    EXPECT_EQ(std::tie(twenty.count, twenty.sum, twenty.snrSquares),
              std::tuple(int64_t{2}, int64_t{-40}, int64_t{802}));
    const PathCell& two = months->at(202001).grid.at(4, AnswerBandRow(-112));
    EXPECT_EQ(std::tie(two.count, two.sum, two.snrSquares),
              std::tuple(int64_t{1}, int64_t{-9}, int64_t{81}));
    EXPECT_EQ(months->at(202003).grid.at(23, BandIndex(7)).sum, 5);
    const Stations stations = months->at(202001).stations.stations();
    ASSERT_EQ(stations.tx.size(), 1u);
    EXPECT_EQ(std::tie(stations.tx[0].locator, stations.tx[0].spots),
              std::tuple(std::string("FN42ab"), int64_t{3}));
    ASSERT_EQ(stations.rx.size(), 3u);
    EXPECT_EQ(stations.rx[0].locator, std::string("J\0", 2));
    EXPECT_EQ(stations.rx[1].locator, "JO62");
    EXPECT_EQ(stations.rx[2].locator, "jo62");
    for (std::size_t cut = whole.find('\n'); cut + 1 < whole.size();
         cut = whole.find('\n', cut + 1)) {
        EXPECT_FALSE(ReadPathAnswer(whole.substr(0, cut + 1), s, error)) << cut;
        EXPECT_EQ(error, "");
    }
    EXPECT_FALSE(ReadPathAnswer(whole.substr(0, whole.size() - 20), s, error)); // within a line
    EXPECT_FALSE(ReadPathAnswer("", s, error));
    EXPECT_FALSE(ReadPathAnswer("202001\t14\t1\t\t\t2\t" + hourArrays(3, 2, -40) +
                                    "\nCode: 241, e.displayText() = DB::Exception: "
                                    "Memory limit exceeded\n",
                                s, error));
    EXPECT_EQ(error, "Code: 241, e.displayText() = DB::Exception: Memory limit exceeded");
    EXPECT_TRUE(ReadPathAnswer("\n0\t0\t0\t\t\t0\t[]\t[]\t[]\t([],[])\t([],[])\n", s, error)
                    ->empty()); // no cells
    EXPECT_EQ(MessageOf([&] {
                  ReadPathAnswer("202001\t14\t1\t\t\t2\t" +
                                     hourArrays(3, 2, -40, 0, "([1],[])\t([],[])") +
                                     "\n\n0\t0\t0\t\t\t2\t" + hourArrays(0, 2, 0),
                                 s, error);
              }),
              "The ClickHouse server's answer holds '([1],[])' where stations belong");
    EXPECT_EQ(MessageOf([&] {
                  ReadPathAnswer("202001\t14\t1\t\t\t2\t[1]\t[2]\t[3]\t([],[])\t([],[])\n\n"
                                 "0\t0\t0\t\t\t2\t" +
                                     hourArrays(0, 2, 0),
                                 s, error);
              }),
              "The ClickHouse server's answer holds '[1]' where 24 numbers belong");

    const std::string rows = "202001\t7\n202003\t5\n999999\t9\n";
    const auto counts = ReadMonthRows(rows, error);
    ASSERT_TRUE(counts);
    EXPECT_EQ(*counts, (std::map<int, int64_t>{{202001, 7}, {202003, 5}}));
    for (std::size_t cut = rows.find('\n'); cut + 1 < rows.size(); cut = rows.find('\n', cut + 1))
        EXPECT_FALSE(ReadMonthRows(rows.substr(0, cut + 1), error)) << cut;
    EXPECT_FALSE(ReadMonthRows("202001\t7\nCode: 241, e.displayText() = DB::Exception: "
                               "Memory limit exceeded\n",
                               error));
    EXPECT_EQ(error, "Code: 241, e.displayText() = DB::Exception: Memory limit exceeded");
    EXPECT_TRUE(ReadMonthRows("999999\t9", error)->empty());
    EXPECT_EQ(MessageOf([&] { ReadMonthRows("202001\tseven\n999999\t9\n", error); }),
              "The ClickHouse server's answer holds 'seven' where a number belongs");
}

// The cells that came back per locator text are decided here, as a local
// scan decides them: on the path in either direction, or not at all.
TEST(ClickHousePathAnswerTest, CellsNearAnEdgeAreDecidedByTheLocalTest) {
    const PathSettings s = pathOf("FN42", "JO62", 500);
    const auto hex = [](std::string_view text) {
        std::string out;
        for (const char ch : text) {
            char two[3];
            std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(ch));
            out += two;
        }
        return out;
    };
    const struct {
        const char* rx;
        const char* tx;
        int64_t matched;
    } cases[] = {
        {"fn42AA", "JO62", 3},   // on the path, any case
        {"JO62", "FN42xx99", 3}, // the other way; a record keeps 6 bytes
        {"FN42", "FN42", 0},     // both in one region
        {"", "JO62", 0},         // no locator
        {"FN4", "JO62", 0},      // no locator a record decodes
        {"FN42", "ZZ99zz", 0},   // undecodable
        {"JO62", "FN42a", 0},    // 5 characters decode to nothing
    };
    for (const auto& c : cases) {
        const std::string rx6 = std::string(c.rx).substr(0, 6);
        const std::string tx6 = std::string(c.tx).substr(0, 6);
        const std::string answer =
            "202001\t14\t0\t" + hex(c.rx) + "\t" + hex(c.tx) + "\t3\t" +
            hourArrays(5, 3, -30, 300, stationMap({{tx6, 3}}) + "\t" + stationMap({{rx6, 3}})) +
            "\n\n0\t0\t0\t\t\t3\t" + hourArrays(5, 3, -30) + "\n";
        std::string error;
        const auto months = ReadPathAnswer(answer, s, error);
        ASSERT_TRUE(months);
        EXPECT_EQ(months->at(202001).matchCount, c.matched) << c.rx << " " << c.tx;
        EXPECT_EQ(months->at(202001).grid.at(5, BandIndex(14)).count, c.matched);
        EXPECT_EQ(months->at(202001).grid.at(5, BandIndex(14)).snrSquares, c.matched ? 300 : 0);
        // The stations of the spots on the path only, as a record keeps them.
        const Stations stations = months->at(202001).stations.stations();
        EXPECT_EQ(stations.tx.size(), c.matched ? 1u : 0u);
        if (c.matched) {
            EXPECT_EQ(stations.tx[0].locator, tx6);
            EXPECT_EQ(stations.rx[0].locator, rx6);
            EXPECT_EQ(stations.rx[0].spots, 3);
        }
    }
}

TEST(ClickHouseHttpTest, ErrorCodesOfBothForms) {
    EXPECT_EQ(ClickHouseErrorCode("Code: 164, e.displayText() = DB::Exception: Cannot override"),
              164);
    EXPECT_EQ(ClickHouseErrorCode("Code: 396. DB::Exception: Limit for result exceeded"), 396);
    EXPECT_EQ(ClickHouseErrorCode("1\n2\n"), 0);
    EXPECT_TRUE(IsResultLimitCode(396));
    EXPECT_TRUE(IsResultLimitCode(158));
    EXPECT_FALSE(IsResultLimitCode(164));
}

// A request that waits for an answer ends as soon as the front end says so:
// here a listener on loopback that accepts the connection and never answers.
TEST(ClickHouseHttpTest, ARequestEndsWhenCancelled) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    ClickHouseServer server = ParseClickHouseUrl(
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/", nullptr, nullptr, 30);
    std::atomic<bool> cancel{false};
    server.cancel = &cancel;
    // Set from another thread, as a window's Cancel sets it.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(ClickHouseGet(server, "SELECT 1"), CommandCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    canceller.join();
    // Every later request fails so, before it connects.
    EXPECT_THROW(ClickHouseQuery(server, "SELECT 1"), CommandCancelled);
    close(listener);
}

// Past months come back as they were kept, with their path's key only;
// the current month is never kept, and a damaged file counts as none.
TEST(ClickHouseCacheTest, KeepsPastMonthsOfOnePath) {
    const TempDir dir;
    const PathSettings s = pathOf("FN42", "JO62", 500);
    PathSettings other = s;
    other.daylo = 2;
    const std::string key = PathCacheKey("http://h/", "wspr.rx", s);
    EXPECT_NE(key, PathCacheKey("http://h/", "wspr.rx", other));
    EXPECT_NE(key, PathCacheKey("http://g/", "wspr.rx", s));
    const MonthCache cache(dir.path() / "spotlane", key);
    EXPECT_FALSE(cache.exists());
    std::map<int, MonthCounts> months;
    months[202001] = MonthCounts{202001, 100, 7, {}, {}};
    months[202001].grid.at(23, 9) = PathCell{4, -81, 1650};
    months[202001].grid.at(2, AnswerBandRow(-112)) = PathCell{2, -30, 452}; // 2 m
    months[202001].grid.at(3, kOtherBandRow) = PathCell{1, -5, 25};
    // Any byte of a locator, and the empty one.
    const std::string odd("F \n\x00\xff", 5);
    months[202001].stations.addTx("FN42ab", 6);
    months[202001].stations.addTx(odd, 1);
    months[202001].stations.addRx("JO62", 5);
    months[202001].stations.addRx("", 2);
    months[202002] = MonthCounts{202002, 50, 0, {}, {}};
    cache.save(months, 202002);
    ASSERT_TRUE(cache.exists());
    const std::map<int, MonthCounts> kept = cache.load();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.at(202001).recordsRead, 100);
    EXPECT_EQ(kept.at(202001).matchCount, 7);
    for (const auto& [hour, band] :
         {std::pair{23, 9}, std::pair{2, AnswerBandRow(-112)}, std::pair{3, kOtherBandRow}}) {
        const PathCell& was = months[202001].grid.at(hour, band);
        const PathCell& is = kept.at(202001).grid.at(hour, band);
        EXPECT_EQ(std::tie(is.count, is.sum, is.snrSquares),
                  std::tie(was.count, was.sum, was.snrSquares))
            << hour << " " << band;
    }
    const Stations stations = kept.at(202001).stations.stations();
    ASSERT_EQ(stations.tx.size(), 2u);
    EXPECT_EQ(stations.tx[0].locator, "FN42ab");
    EXPECT_EQ(stations.tx[0].spots, 6);
    EXPECT_EQ(stations.tx[1].locator, odd);
    ASSERT_EQ(stations.rx.size(), 2u);
    EXPECT_EQ(stations.rx[1].locator, "");
    EXPECT_EQ(stations.rx[1].spots, 2);
    EXPECT_TRUE(MonthCache(dir.path() / "spotlane", PathCacheKey("http://h/", "wspr.rx", other))
                    .load()
                    .empty());
    // A cache of the format before (nine bands, no squares, no stations) is
    // none, not misread, whatever it holds.
    const std::filesystem::path file =
        std::filesystem::directory_iterator(dir.path() / "spotlane")->path();
    std::ofstream(file, std::ios::trunc) << "spotlane month cache 1\n"
                                         << key << "\n"
                                         << "202001 100 4 23 9 4 -81 0\ntx\nrx\n";
    EXPECT_TRUE(cache.load().empty());
    cache.save(months, 202002);
    ASSERT_EQ(cache.load().size(), 1u);
    for (const char* damage : {"202003 x\n", "202003 1 1\ntx\n", "202003 1 1\ntx 4G 1\nrx\n"}) {
        cache.save(months, 202002);
        std::ofstream(file, std::ios::app) << damage;
        EXPECT_TRUE(cache.load().empty()) << damage;
    }
    EXPECT_TRUE(MonthCache({}, key).load().empty());
}

// A RowBinary row read back by the columns' types, its fields joined by tabs.
std::string rowText(std::string_view row) {
    std::string text;
    std::size_t at = 0;
    const auto number = [&](auto value) {
        EXPECT_LE(at + sizeof value, row.size());
        std::memcpy(&value, row.data() + at, sizeof value);
        at += sizeof value;
        return std::to_string(value);
    };
    for (const auto& [name, type] : ArchiveRowConverter::kColumns) {
        const std::string_view t = type;
        std::string field;
        if (t == "UInt64")
            field = number(uint64_t{});
        else if (t.starts_with("DateTime"))
            field = number(uint32_t{});
        else if (t == "Int8")
            field = number(int8_t{});
        else if (t == "Int16")
            field = number(int16_t{});
        else if (t == "UInt16")
            field = number(uint16_t{});
        else { // String: LEB128 length, bytes
            uint64_t length = 0;
            for (int shift = 0;; shift += 7) {
                const auto byte = static_cast<uint8_t>(row.at(at++));
                length |= uint64_t{byte & 0x7Fu} << shift;
                if ((byte & 0x80) == 0)
                    break;
            }
            field = std::string(row.substr(at, length));
            at += length;
        }
        text += (text.empty() ? "" : "\t") + field;
    }
    EXPECT_EQ(at, row.size());
    return text;
}

// The row of one line: the archive's fields in the table's column order.
std::string rowOf(ArchiveRowConverter& c, const std::string& line, int64_t number = 1) {
    return rowText(c.convert(line, number).binary);
}

TEST(ArchiveRowTest, ALineBecomesTheTablesRow) {
    ArchiveRowConverter c;
    EXPECT_EQ(rowOf(c, "7,1583024400,CALL1,FN42ab,-21,14.0971,CALL2,JO62,37,0,6000,300,14,"
                       "2.2.2,0"),
              "7\t1583024400\tCALL1\tFN42ab\t-21\t14097100\tCALL2\tJO62\t37\t0\t6000\t300\t14\t"
              "2.2.2\t0");
    // The import's low bits for S/N and power, 16 for the band; a locator as
    // it is; carriage returns are the caller's to remove.
    EXPECT_EQ(rowOf(c, "8,1583024400.9996,a\tb,em89BT12,200,0.4742,X,,-300,-1,0,359,1296,,-128"),
              "8\t1583024401\ta\tb\tem89BT12\t-56\t474200\tX\t\t-44\t-1\t0\t359\t1296\t\t-128");
}

TEST(ArchiveRowTest, FieldsALineLacksKeepThePreviousLinesValues) {
    ArchiveRowConverter c;
    rowOf(c, "1,1583024400,A,FN42ab,-21,14.0971,B,JO62,37,0,6000,300,14,2.2.2,0");
    // The band is the last field here and no comma follows it: the import
    // keeps the previous band, and so does the row.
    EXPECT_EQ(rowOf(c, "2,1583028000,C,EM89,-5,7.0386,D,JN18,23,1,100,20,7"),
              "2\t1583028000\tC\tEM89\t-5\t7038600\tD\tJN18\t23\t1\t100\t20\t14\t2.2.2\t0");
    const ArchiveRowConverter::Row empty = c.convert("", 3);
    EXPECT_EQ(rowText(empty.binary),
              "2\t1583028000\tC\tEM89\t-5\t7038600\tD\tJN18\t23\t1\t100\t20\t14\t2.2.2\t0");
    EXPECT_EQ(empty.time, 1583028000u);
}

TEST(ArchiveRowTest, EachFieldKeepsTheValueOfTheLastLineThatHadIt) {
    // Lines of changing length: every field comes from a different line.
    ArchiveRowConverter c;
    rowOf(c, "1,1583024400,A,FN42ab,-21,14.0971,B,JO62,37,0,6000,300,14,2.2.2,0");
    rowOf(c, "2,1583028000,C,");
    rowOf(c, "3,1583031600,E,EM89,-5,7.0386,F,JN18,");
    EXPECT_EQ(rowOf(c, "4,1583035200,"),
              "4\t1583035200\tE\tEM89\t-5\t7038600\tF\tJN18\t37\t0\t6000\t300\t14\t2.2.2\t0");
    EXPECT_EQ(rowOf(c, "5,1583038800,G,IO91,-9,3.5686,H,JO11,30,-1,10,20,3,1.0,1"),
              "5\t1583038800\tG\tIO91\t-9\t3568600\tH\tJO11\t30\t-1\t10\t20\t3\t1.0\t1");
    EXPECT_EQ(rowOf(c, "6,"),
              "6\t1583038800\tG\tIO91\t-9\t3568600\tH\tJO11\t30\t-1\t10\t20\t3\t1.0\t1");
}

// A row is dated as `add` dates a line (DatedSecond): from 1970-01 to 2105-12.
TEST(ArchiveRowTest, TimesOutsideTheDatedMonthsAreUndated) {
    ArchiveRowConverter c;
    EXPECT_FALSE(c.convert("1,", 1).time); // no time field yet
    EXPECT_FALSE(c.convert("1,-1,", 2).time);
    EXPECT_FALSE(c.convert("1,4291747200,", 3).time); // 2106-01-01 00:00:00
    EXPECT_EQ(c.convert("1,4291747199,", 4).time, 4291747199u);
    EXPECT_FALSE(c.convert("1,,", 5).time);
    EXPECT_FALSE(c.convert("1,99999999999,", 6).time);
    EXPECT_EQ(c.convert("1,-0.0004,", 7).time, 0u); // the millisecond decides
    EXPECT_FALSE(c.convert("1,-0.0006,", 8).time);
}

TEST(ArchiveRowTest, BadFieldsFailWithTheLineNumber) {
    const std::string good = "1,1583024400,A,FN42ab,-21,14.0971,B,JO62,37,0,6000,300,14,2.2.2,0";
    const struct {
        int field; // 1-based, as the archive numbers them
        const char* text;
        const char* message;
    } cases[] = {
        {5, "abc", "Line 9: 'abc' is not a valid integer value"},
        {9, "", "Line 9: '' is not a valid integer value"},
        {13, "14 ", "Line 9: '14 ' is not a valid integer value"},
        {1, "-1", "Line 9: the id '-1' does not fit UInt64"},
        {6, "-14.1", "Line 9: the frequency '-14.1' does not fit UInt64"},
        {6, ".", "Line 9: the frequency '.' does not fit UInt64"},
        {10, "128", "Line 9: the drift '128' does not fit Int8"},
        {11, "65536", "Line 9: the distance '65536' does not fit UInt16"},
        {12, "-1", "Line 9: the azimuth '-1' does not fit UInt16"},
        {15, "x", "Line 9: 'x' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t comma; (comma = good.find(',', start)) != std::string::npos;
             start = comma + 1)
            fields.push_back(good.substr(start, comma - start));
        fields.push_back(good.substr(start));
        fields[static_cast<std::size_t>(c.field - 1)] = c.text;
        std::string line;
        for (const std::string& f : fields)
            line += (line.empty() ? "" : ",") + f;
        ArchiveRowConverter converter;
        EXPECT_EQ(MessageOf([&] { converter.convert(line, 9); }), c.message) << line;
    }
}

TEST(ArchiveRowTest, FrequencyInWholeHertz) {
    const struct {
        const char* mhz;
        const char* hz;
    } cases[] = {{"14.097100", "14097100"}, {"14", "14000000"},       {"0.4742", "474200"},
                 {".5", "500000"},          {"7.0386005", "7038601"}, {"7.0386004", "7038600"}};
    for (const auto& c : cases) {
        ArchiveRowConverter converter;
        EXPECT_EQ(rowOf(converter, std::string("1,0,A,B,0,") + c.mhz + ",C,D,0,0,0,0,14,v,0"),
                  std::string("1\t0\tA\tB\t0\t") + c.hz + "\tC\tD\t0\t0\t0\t0\t14\tv\t0")
            << c.mhz;
    }
}

} // namespace

// Rows become columns: each column's values together after its name and type,
// in the bytes the rows gave them; a block starts empty after it is taken.
TEST(NativeBlockTest, GathersRowsIntoColumns) {
    using namespace std::string_literals;
    NativeBlock block({{"n", "UInt16", 2}, {"s", "String", 0}, {"t", "DateTime", 4}});
    const std::string rows[] = {"\x01\x02"
                                "\x02"
                                "ab\x10\x20\x30\x40"s,
                                "\x03\x04\x00\x11\x21\x31\x41"s};
    for (const std::string& row : rows)
        block.addRow(row);
    EXPECT_EQ(block.rows(), 2u);
    std::string out = "x";
    block.moveTo(out);
    EXPECT_EQ(out, "x\x03\x02"
                   "\x01n\x06UInt16\x01\x02\x03\x04"
                   "\x01s\x06String\x02"
                   "ab\x00"
                   "\x01t\x08"
                   "DateTime\x10\x20\x30\x40\x11\x21\x31\x41"s);
    EXPECT_EQ(block.rows(), 0u);
    block.addRow(rows[1]);
    out.clear();
    block.moveTo(out);
    EXPECT_EQ(out, "\x03\x01\x01n\x06UInt16\x03\x04\x01s\x06String\x00\x01t\x08"
                   "DateTime\x11\x21\x31\x41"s);
}
