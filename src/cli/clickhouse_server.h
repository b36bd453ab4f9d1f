#pragma once

#include <string>

#include "cli/commands.h"
#include "engine/clickhouse_http.h"
#include "engine/clickhouse_table.h"

// The server of `url` with the options' time-out and its credentials as
// ClickHouseServerOf finds them.
ClickHouseServer ServerOf(const std::string& url, const ClickHouseOptions& options);

// The table of --table (checked as a usage error before), or wspr.rx.
ClickHouseTable TableOf(const ClickHouseOptions& options);
