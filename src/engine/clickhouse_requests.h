#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/progress.h"
#include "engine/clickhouse_http.h"

// How a scan asks a server: one request at a time, each a SELECT by GET,
// which every server serves (the public copy serves nothing else), with a
// wait between requests and a bounded number of retries where the server
// says it is busy.
struct RequestManners {
    // Seconds between the end of one request and the start of the next;
    // none: kReadOnlyInterval once the user is known to be read-only (the
    // servers anyone may query ask for it), else none.
    std::optional<double> intervalSeconds;
    // Retries of a request answered 429 or 503, each after the wait its
    // Retry-After asks (the interval, at least 1 s, when it asks none).
    int retries = 3;
    // Names each step and each wait; processEvents may throw CommandCancelled.
    ProgressSink* progress = nullptr;
};

inline constexpr double kReadOnlyInterval = 5.0;
// A server counts its interval from the end of an answer as it sees it,
// which comes after the end this side sees once the server's own thread
// gets round to noting it: the wait is this much longer than the interval.
inline constexpr double kIntervalAllowance = 0.25;

class ClickHouseRequests {
public:
    ClickHouseRequests(const ClickHouseServer& server, RequestManners manners);

    // The answer of one request, whatever its status but 429 and 503: those
    // are retried (see RequestManners) and fail after the last retry ("The
    // ClickHouse server at URL is busy: it answered HTTP 429 N times").
    // `step` names it in the progress ("the columns of wspr.rx"). With
    // `settings`, a Code 164 answer (the user may not change settings) is
    // asked again without them, and the user counts as read-only from then
    // on: no setting is sent, and the read-only interval applies.
    HttpReply ask(const std::string& sql, const std::string& step,
                  const std::vector<std::pair<std::string, std::string>>& settings = {});

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    const ClickHouseServer& server() const { return server_; }
    // Names a step in the progress, and gives the front end its chance to
    // cancel.
    void show(const std::string& text);

private:
    void waitFor(double seconds, const std::string& why);
    double interval() const;

    ClickHouseServer server_;
    RequestManners manners_;
    bool readOnly_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastEnd_;
};
