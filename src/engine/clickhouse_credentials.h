#pragma once

#include <string_view>

#include "engine/clickhouse_http.h"

// The word that names the community's public copy of the archive as a URL.
inline constexpr const char* kPublicServerWord = "public";
inline constexpr const char* kPublicServerUrl = "https://db1.wspr.live/";

// The server of `url` (or of the public copy, for kPublicServerWord) as
// every front end reaches it: its credentials from the URL, else from
// SPOTLANE_CLICKHOUSE_USER and SPOTLANE_CLICKHOUSE_PASSWORD, else from the
// credentials file $XDG_CONFIG_HOME/spotlane/clickhouse (~/.config when the
// variable is unset), with lines user=NAME and password=SECRET. A file keeps
// them out of the command line and the window's settings, which others may
// read. Fails as ParseClickHouseUrl does, and with a malformed line of the
// file (named by the file and its line, never quoting it).
ClickHouseServer ClickHouseServerOf(std::string_view url, long timeoutSeconds);
