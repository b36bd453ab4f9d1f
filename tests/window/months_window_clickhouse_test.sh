#!/bin/bash
# The library window's range scan from a real ClickHouse server started
# here, with a month that `spotlane-cli load` put in its table: the server,
# its URL and table and the command line's own report of the same range go
# to the window test (Qt Test) through the environment; the user settings
# live in a folder of their own.
# usage: months_window_clickhouse_test.sh WINDOW_TEST SPOTLANE_CLI SPOTLANE_GEN_MONTH
set -u
. "$(dirname "$0")/../check.sh"
. "$(dirname "$0")/../clickhouse/server.sh"
window_test=$1
cli=$2
gen=$3
work=$(mktemp -d)
trap 'ch_stop; rm -rf "$work"' EXIT INT TERM

if ! ch_available; then
    skip "ClickHouse" "clickhouse-server or clickhouse-client is not installed (scripts/install-deps --tests)"
    finish
    exit
fi
ch_start "$work" 1 || exit 1
url="http://127.0.0.1:${ch_http[0]}/"
# The credentials as a user keeps them: out of the URL.
export SPOTLANE_CLICKHOUSE_USER=$ch_user SPOTLANE_CLICKHOUSE_PASSWORD=$ch_password

# March 2020, an empty table, and a view of March that takes 3 s per request.
"$gen" --lines 60000 --seed 12 --out "$work/mar.csv"
"$cli" -C "$work" load --clickhouse "$url" mar.csv >/dev/null || exit 1
ch_client 0 --multiquery --query "CREATE TABLE wspr.empty AS wspr.rx;
    CREATE VIEW wspr.slow AS SELECT * FROM wspr.rx WHERE sleep(3) = 0" || exit 1
mkdir "$work/cli"
"$cli" -C "$work/cli" scan --clickhouse "$url" --from 2020-02 --to 2020-04 2>/dev/null || exit 1

XDG_CONFIG_HOME=$work/config SPOTLANE_TEST_SERVER=$url SPOTLANE_TEST_FREE_PORT=$(ch_free_port) \
    SPOTLANE_TEST_CLI_REPORT=$work/cli/spotlane.txt "$window_test"
