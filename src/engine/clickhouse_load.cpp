#include "engine/clickhouse_load.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "core/errors.h"
#include "engine/archive_row.h"
#include "engine/clickhouse_scan.h"

namespace {

// Reads the input's lines and hands out their rows as the request asks for
// bytes.
class RowStream {
public:
    RowStream(ByteSource& csv, ProgressSink& progress) : csv_(csv), progress_(progress) {}

    std::size_t fill(char* buffer, std::size_t size) {
        // What the last request left over, less than a row, goes to the
        // front, so that the rows waiting never take more than one request.
        out_.erase(0, outPos_);
        outPos_ = 0;
        while (out_.size() < size && !ended_)
            nextLine();
        const std::size_t n = std::min(size, out_.size());
        std::memcpy(buffer, out_.data(), n);
        outPos_ = n;
        return n;
    }

    const std::map<int, int64_t>& months() const { return months_; }
    int64_t lines() const { return lines_; }
    int64_t undated() const { return undated_; }

private:
    static constexpr std::size_t kReadSize = std::size_t{1} << 20;

    // Converts the next line, or notes the end of the input.
    void nextLine() {
        std::size_t lf;
        while ((lf = in_.find('\n', inPos_)) == std::string::npos && !eof_) {
            in_.erase(0, inPos_);
            inPos_ = 0;
            const std::size_t have = in_.size();
            in_.resize(have + kReadSize);
            const std::size_t n = csv_.readSome(in_.data() + have, kReadSize);
            in_.resize(have + n);
            eof_ = n == 0;
        }
        if (lf == std::string::npos && inPos_ == in_.size()) {
            ended_ = true;
            return;
        }
        const std::size_t end = lf == std::string::npos ? in_.size() : lf;
        std::string_view line(in_.data() + inPos_, end - inPos_);
        inPos_ = lf == std::string::npos ? in_.size() : lf + 1;
        if (line.find('\r') != std::string_view::npos) {
            line_.assign(line);
            line_.erase(std::remove(line_.begin(), line_.end(), '\r'), line_.end());
            line = line_;
        }
        const ArchiveRowConverter::Row row = converter_.convert(line, ++lines_);
        if (row.time) {
            noteDay(*row.time / 86400);
            ++monthSpots_->second;
            out_.append(row.binary);
        } else {
            ++undated_;
        }
        if (lines_ % 1000 == 0) {
            progress_.showProgress(ProgressText(lines_ / 1000, row.time ? dayOfMonth_ : 1));
            if (lines_ % 100000 == 0)
                progress_.processEvents();
        }
    }

    // Month and day of the line, worked out again only when the day changes:
    // an archive is in time order.
    void noteDay(uint32_t day) {
        if (day == day_ && monthSpots_ != months_.end())
            return;
        day_ = day;
        const int month = MonthOfTime(day * 86400);
        monthSpots_ = months_.try_emplace(month, 0).first;
        dayOfMonth_ = static_cast<int>(day - MonthStartUtc(month) / 86400 + 1);
    }

    ByteSource& csv_;
    ProgressSink& progress_;
    ArchiveRowConverter converter_;
    std::string in_;
    std::size_t inPos_ = 0;
    bool eof_ = false;
    bool ended_ = false;
    std::string line_;
    std::string out_;
    std::size_t outPos_ = 0;
    std::map<int, int64_t> months_;
    std::map<int, int64_t>::iterator monthSpots_ = months_.end();
    uint32_t day_ = 0;
    int dayOfMonth_ = 1;
    int64_t lines_ = 0;
    int64_t undated_ = 0;
};

std::string columnList() {
    std::string list;
    for (const auto& [name, type] : ArchiveRowConverter::kColumns)
        list += (list.empty() ? "`" : ", `") + std::string(name) + "`";
    return list;
}

// A name for the input's own table, beside the target.
ClickHouseTable stagingTable(const ClickHouseTable& table) {
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return {table.database, "spotlane_load_" + std::to_string(getpid()) + "_" +
                                std::to_string(static_cast<uint64_t>(stamp) ^ random())};
}

// Drops the input's table on every path.
class StagingGuard {
public:
    StagingGuard(const ClickHouseServer& server, ClickHouseTable table)
        : server_(server), table_(std::move(table)) {}
    ~StagingGuard() {
        try {
            ClickHouseQuery(server_, "DROP TABLE IF EXISTS " + table_.sql());
        } catch (const AppError&) {
            // The server is gone; the first failure is the one to report.
        }
    }
    StagingGuard(const StagingGuard&) = delete;
    StagingGuard& operator=(const StagingGuard&) = delete;

private:
    const ClickHouseServer& server_;
    ClickHouseTable table_;
};

} // namespace

void PrepareLoadTable(const ClickHouseServer& server, const ClickHouseTable& table) {
    std::string engine = TableEngine(server, table);
    if (engine.empty()) {
        std::string columns;
        for (const auto& [name, type] : ArchiveRowConverter::kColumns)
            columns += (columns.empty() ? "`" : ", `") + std::string(name) + "` " + type;
        ClickHouseQuery(server, "CREATE DATABASE IF NOT EXISTS `" + table.database + "`");
        ClickHouseQuery(server, "CREATE TABLE IF NOT EXISTS " + table.sql() + " (" + columns +
                                    ") ENGINE = MergeTree PARTITION BY toYYYYMM(time, 'UTC') "
                                    "ORDER BY (band, time)");
        engine = TableEngine(server, table);
    }
    if (engine.size() < 9 || engine.compare(engine.size() - 9, 9, "MergeTree") != 0)
        throw AppError::quoting("Table " + table.name() + " is a ", engine,
                                " table; only a MergeTree table can be loaded");
    // Rows go as RowBinary, which the server reads only into these very types.
    const std::map<std::string, std::string> types = ColumnTypes(server, table);
    for (const auto& [name, type] : ArchiveRowConverter::kColumns) {
        const auto found = types.find(name);
        if (found == types.end())
            throw AppError("Table " + table.name() + " has no column " + name);
        const std::string& is = found->second;
        const bool same = is == type || (std::string_view(type).starts_with("DateTime") &&
                                         (is == "DateTime" || is.starts_with("DateTime('")));
        if (!same)
            throw AppError::quoting("Column " + std::string(name) + " of " + table.name() + " is ",
                                    found->second, std::string("; load writes ") + type);
    }
}

LoadSummary LoadArchive(const ClickHouseServer& server, const ClickHouseTable& table,
                        ByteSource& csv, std::set<int>& loadedMonths, ProgressSink& progress) {
    const ClickHouseTable staging = stagingTable(table);
    ClickHouseQuery(server, "CREATE TABLE " + staging.sql() + " AS " + table.sql());
    const StagingGuard guard(server, staging);

    RowStream rows(csv, progress);
    ClickHouseInsert(server,
                     "INSERT INTO " + staging.sql() + " (" + columnList() + ") FORMAT RowBinary",
                     [&rows](char* buffer, std::size_t size) { return rows.fill(buffer, size); });

    LoadSummary summary;
    summary.lines = rows.lines();
    summary.undated = rows.undated();
    int64_t dated = 0;
    for (const auto& [month, spots] : rows.months())
        dated += spots;
    for (const auto& [month, spots] : rows.months()) {
        LoadedMonth loaded{month, spots, spots * 100 >= dated};
        if (loaded.stored) {
            // A month an earlier input of this call brought is joined, not
            // replaced, so that it holds the spots of both.
            const bool join = loadedMonths.count(month) != 0;
            ClickHouseQuery(server, "ALTER TABLE " + table.sql() +
                                        (join ? " ATTACH PARTITION " : " REPLACE PARTITION ") +
                                        std::to_string(month) + " FROM " + staging.sql());
            loadedMonths.insert(month);
        }
        summary.months.push_back(loaded);
    }
    return summary;
}
