#!/bin/bash
# The library window's range scan from a real ClickHouse server started
# here: a table that `spotlane-cli load` filled, on the server itself, and
# the public copy's stand-in (a read-only user behind a front that serves
# GET only). The URLs, tables and the command line's own reports of the same
# range go to the window test (Qt Test) through the environment; the user
# settings and the cache live in folders of their own.
# usage: months_window_clickhouse_test.sh WINDOW_TEST SPOTLANE_CLI SPOTLANE_GEN_MONTH
set -u
. "$(dirname "$0")/../support/check.sh"
. "$(dirname "$0")/../support/clickhouse/public_copy.sh"
window_test=$1
cli=$2
gen=$3
work=$(mktemp -d)
trap 'public_copy_stop; rm -rf "$work"' EXIT INT TERM
export XDG_CACHE_HOME=$work/cache

ch_skip_unless_available
public_copy_start "$work" || exit 1
public_front_start public_break || exit 1
url="http://127.0.0.1:${ch_http[0]}/"
# The credentials as a user keeps them: out of the URL.
export SPOTLANE_CLICKHOUSE_USER=$ch_user SPOTLANE_CLICKHOUSE_PASSWORD=$ch_password

# March 2020 loaded into a table of its own and into the stand-in's wspr.rx,
# an empty table, and a view of March that takes 3 s per request.
"$gen" --lines 60000 --seed 12 --out "$work/mar.csv"
"$cli" -C "$work" load --clickhouse "$url" --table wspr.loaded mar.csv >/dev/null || exit 1
public_copy_fill "$work/mar.csv" || exit 1
ch_client 0 --multiquery --query "CREATE TABLE wspr.empty AS wspr.loaded;
    CREATE VIEW wspr.slow AS SELECT * FROM wspr.loaded WHERE sleep(3) = 0" || exit 1
mkdir "$work/cli" "$work/public"
"$cli" -C "$work/cli" scan --clickhouse "$url" --table wspr.loaded \
    --from 2020-02 --to 2020-04 2>/dev/null || exit 1
"$cli" -C "$work/public" scan --clickhouse "$front_url" --request-interval 0 \
    --from 2020-02 --to 2020-04 2>/dev/null || exit 1
rm -rf "$XDG_CACHE_HOME"

XDG_CONFIG_HOME=$work/config SPOTLANE_TEST_SERVER=$url SPOTLANE_TEST_FREE_PORT=$(ch_free_port) \
    SPOTLANE_TEST_CLI_REPORT=$work/cli/spotlane.txt SPOTLANE_TEST_PUBLIC=$front_url \
    SPOTLANE_TEST_PUBLIC_REPORT=$work/public/spotlane.txt "$window_test"
