#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "core/settings.h"
#include "core/year_month.h"
#include "path/range_answer.h"
#include "window/scan_source.h"

// The months a server's range may span: the archive's first month (2008-03)
// to the current UTC month, as YearMonth keys, oldest first.
std::vector<int> ServerMonths();

// The range from the table of the ClickHouse server that `source` names,
// as `scan --clickhouse` asks it (ClickHouseRange, with the cache of past
// months the command line keeps). A server may wait for minutes, and a
// read-only one asks for seconds between requests, so the requests run on a
// thread of their own beside the window's events (RunBesideEvents); `shown`
// is told the seconds so far and each step, after the server's URL (empty
// between steps). Ends with CommandCancelled once `stopRequested` is set. A
// failure that does not name the server gets its URL in front, shown
// without user, password or query; a table that is no DB.TABLE fails first.
RangeAnswer ScanServerRange(const ScanSource& source, YearMonth from, YearMonth to,
                            const PathSettings& settings, const bool& stopRequested,
                            const std::function<void(int seconds, const QString& step)>& shown);
