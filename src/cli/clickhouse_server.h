#pragma once

#include <string>

#include "cli/commands.h"
#include "engine/clickhouse_http.h"
#include "engine/clickhouse_table.h"

// The server of `url`, its credentials from the URL, else from
// SPOTLANE_CLICKHOUSE_USER and SPOTLANE_CLICKHOUSE_PASSWORD, else from the
// credentials file $XDG_CONFIG_HOME/spotlane/clickhouse (~/.config when the
// variable is unset), with lines user=NAME and password=SECRET.
ClickHouseServer ServerOf(const std::string& url, const ClickHouseOptions& options);

// The table of --table (checked as a usage error before), or wspr.rx.
ClickHouseTable TableOf(const ClickHouseOptions& options);
