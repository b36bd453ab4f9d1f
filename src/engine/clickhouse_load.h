#pragma once

#include <cstdint>
#include <vector>

#include "core/progress.h"
#include "engine/clickhouse_http.h"
#include "engine/clickhouse_table.h"
#include "engine/native_block.h"
#include "input/byte_source.h"

// Creates the database and the table when they are missing, with the public
// archive's columns, time DateTime('UTC') and one partition per UTC month.
// An existing table must be a MergeTree table ("Table DB.T is a E table; only
// a MergeTree table can be loaded") holding those 15 columns in the types
// load writes (time a DateTime of any zone), partitioned by the UTC month
// ("Table DB.T is partitioned by KEY; load needs the partitions of
// toYYYYMM(time, 'UTC'), one per UTC month"). Returns the columns of the
// blocks LoadArchive sends, each type as the table names it.
std::vector<NativeBlock::Column> PrepareLoadTable(const ClickHouseServer& server,
                                                  const ClickHouseTable& table);

// What one input brought, month by month.
struct LoadedMonth {
    int month = 0;       // YYYYMM, UTC
    int64_t spots = 0;   // lines of the input dated in the month
    bool stored = false; // false: under 1% of the input's lines (StoresMonth)
};
struct LoadSummary {
    int64_t lines = 0;
    int64_t undated = 0; // lines without a time a DateTime holds
    std::vector<LoadedMonth> months;
};

// Streams every line of `csv` into a new table beside `table`, then moves
// each month in which the input holds at least 1% of its lines (StoresMonth,
// as `add`) into `table`, replacing the month there, also one that an
// earlier input of the same call brought; then checks that the table holds
// each moved month's rows, no more, no fewer. The new
// table is dropped on every path. A failing line (ArchiveRowConverter) or
// server fails before any month of this input is moved, so the table is
// as it was; months of earlier inputs stay. Progress and events after every
// block of rows sent ("65k  3"). `columns`: what PrepareLoadTable returned.
LoadSummary LoadArchive(const ClickHouseServer& server, const ClickHouseTable& table,
                        const std::vector<NativeBlock::Column>& columns, ByteSource& csv,
                        ProgressSink& progress);
