/*
 * Sends a scan's requests one at a time and spaces them by the end of the previous answer. ask()
 * loops until a reply is neither busy nor a refused setting, and the time of the last answer and
 * the read-only flag carry over from one call to the next. Waits pass through show(), so a front
 * end can cancel during them.
 */
#include "engine/clickhouse_requests.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/errors.h"

namespace {

// The server's error code for a setting a read-only user may not change.
constexpr int kReadOnlySetting = 164;

std::string secondsText(double seconds) {
    // Rounded up, so a wait with 0.3 s left still reads 1 s, not 0 s.
    const long whole = std::lround(std::ceil(seconds));
    return std::to_string(whole) + " s";
}

} // namespace

ClickHouseRequests::ClickHouseRequests(const ClickHouseServer& server, RequestManners manners)
    : server_(server), manners_(manners) {}

void ClickHouseRequests::show(const std::string& text) {
    if (!manners_.progress)
        return;
    manners_.progress->showStep(text);
    manners_.progress->processEvents();
}

double ClickHouseRequests::interval() const {
    if (manners_.intervalSeconds)
        return *manners_.intervalSeconds;
    return readOnly_ ? kReadOnlyInterval : 0.0;
}

// Sleeps in short slices, so that a front end can cancel meanwhile, and says
// how long is left.
void ClickHouseRequests::waitFor(double seconds, const std::string& why) {
    using Clock = std::chrono::steady_clock;
    // The end is fixed once, so time spent in the progress sink does not lengthen the wait; a
    // negative wait counts as zero.
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(std::max(seconds, 0.0)));
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        show("waiting " + secondsText(std::chrono::duration<double>(end - now).count()) + " " +
             why);
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - now, std::chrono::milliseconds(100)));
    }
}

HttpReply
ClickHouseRequests::ask(const std::string& sql, const std::string& step,
                        const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<std::pair<std::string, std::string>> sent = readOnly_ ? decltype(sent){} : settings;
    for (int busy = 0;;) {
        if (lastEnd_) {
            const double since =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - *lastEnd_).count();
            // With no interval the allowance is dropped too. At an interval of 5 s, a request 2 s
            // after the last answer waits 5 + 0.25 - 2 = 3.25 s.
            const double wait = interval() > 0 ? interval() + kIntervalAllowance : 0.0;
            if (since < wait)
                waitFor(wait - since, "(the server's interval between requests)");
        }
        show("asking for " + step);
        HttpReply reply = ClickHouseGet(server_, sql, sent);
        // Noted before the status is looked at, so busy and refused answers also start a new
        // interval.
        lastEnd_ = std::chrono::steady_clock::now();
        if (reply.status == 429 || reply.status == 503) {
            // With 3 retries the fourth busy answer fails; busy is already 4 by then, the number
            // the message gives.
            if (busy++ == manners_.retries)
                throw AppError("The ClickHouse server at " + server_.url +
                               " is busy: it answered HTTP " + std::to_string(reply.status) + " " +
                               std::to_string(busy) + (busy == 1 ? " time" : " times"));
            const double wait = reply.retryAfterSeconds >= 0
                                    ? static_cast<double>(reply.retryAfterSeconds)
                                    : std::max(interval(), 1.0);
            waitFor(wait, "as the server asks (HTTP " + std::to_string(reply.status) + ")");
            continue;
        }
        // Clearing the settings makes this branch run at most once per call, and it uses up no
        // busy retry.
        if (!sent.empty() && reply.status != 200 &&
            ClickHouseErrorCode(reply.body) == kReadOnlySetting) {
            readOnly_ = true;
            sent.clear();
            continue;
        }
        return reply;
    }
}
