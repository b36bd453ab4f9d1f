/*
 * Lists the months a range can cover and fetches a range from a ClickHouse server. The scan checks
 * the table name before it asks for anything, then hands the work to RunBesideEvents, which
 * supplies the progress sink and takes both the window's stop flag and the `cancel` flag that the
 * server settings point to. The result comes back through a local variable, read once that call
 * has returned.
 */
#include "window/server_range.h"

#include <atomic>

#include <QDateTime>

#include "core/errors.h"
#include "engine/clickhouse_cache.h"
#include "engine/clickhouse_credentials.h"
#include "engine/clickhouse_range.h"
#include "engine/clickhouse_table.h"
#include "window/background_request.h"

namespace {

// The archive's first month: the earliest a server's range can start.
constexpr YearMonth kFirstArchiveMonth{2008, 3};

} // namespace

std::vector<int> ServerMonths() {
    const QDate today = QDateTime::currentDateTimeUtc().date();
    const YearMonth now{today.year(), today.month()};
    std::vector<int> keys;
    // Both ends are included; a clock set before March 2008 gives an empty list.
    for (int key = kFirstArchiveMonth.key(); key <= now.key(); ++key)
        keys.push_back(key);
    return keys;
}

RangeAnswer ScanServerRange(const ScanSource& source, YearMonth from, YearMonth to,
                            const PathSettings& settings, const bool& stopRequested,
                            const std::function<void(int seconds, const QString& step)>& shown) {
    const std::string tableText = source.table.toStdString();
    const std::optional<ClickHouseTable> table = ParseTableName(tableText);
    if (!table)
        throw AppError("'" + tableText + "' is no table name: write it as DB.TABLE");
    ClickHouseServer server =
        ClickHouseServerOf(source.url.toStdString(), ClickHouseServer{}.timeoutSeconds);
    std::atomic<bool> cancel{false};
    // The server keeps a pointer to this local flag, so no request may outlive this call.
    server.cancel = &cancel;
    ClickHouseScanOptions options;
    options.cacheFolder = DefaultCacheFolder();
    const QString at = QString::fromLocal8Bit(server.url.c_str()) + QStringLiteral(": ");
    RangeAnswer answer;
    try {
        RunBesideEvents(
            [&](ProgressSink& progress) {
                options.manners.progress = &progress;
                answer = ClickHouseRange(server, *table, from, to, settings, options);
            },
            stopRequested, cancel,
            [&shown, &at](int seconds, const std::string& step) {
                shown(seconds,
                      step.empty() ? QString() : at + QString::fromLocal8Bit(step.c_str()));
            });
    } catch (const CommandCancelled&) {
        // Passed on unchanged, so that the caller can tell a stop from a failure.
        throw;
    } catch (const AppError& failure) {
        // A message that already holds the URL keeps its separate note; otherwise message and note
        // are joined into one text behind the URL.
        if (failure.message().find(server.url) != std::string::npos)
            throw;
        throw AppError(server.url + ": " + DisplayText(failure.message(), failure.note()));
    }
    return answer;
}
