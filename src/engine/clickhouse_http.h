#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where a ClickHouse server answers over HTTP, and as whom. The credentials
// are kept apart from the URL that messages and reports show.
struct ClickHouseServer {
    std::string url;      // scheme://host:port/path, the one shown
    std::string query;    // the URL's query without user and password; sent, never shown
    std::string user;     // empty: the server's default user
    std::string password; // never shown
    // Seconds without a byte moved, either way, before a request fails; also
    // the wait for a connection.
    long timeoutSeconds = 300;
    // Set from another thread (a window's Cancel), ends the request in
    // progress within about a second with CommandCancelled, and fails every
    // later one so; null where nothing cancels.
    const std::atomic<bool>* cancel = nullptr;
};

// The server of `url` (http or https), with the user and password taken from
// the URL (USER:PASSWORD@, or ?user=&password= as the server also reads
// them) or else from `fallbackUser` / `fallbackPassword` (the environment or
// a credentials file, as the caller reads them). Fails with a message that
// does not quote the URL.
ClickHouseServer ParseClickHouseUrl(std::string_view url, const char* fallbackUser,
                                    const char* fallbackPassword, long timeoutSeconds);

// A temporary table sent with a query (the HTTP interface's external data):
// `name` is used in the query, `structure` is its columns ("loc String"),
// `tsv` its rows as TabSeparated text.
struct ExternalTable {
    std::string name;
    std::string structure;
    std::string tsv;
};

// Runs one statement and returns the whole answer. The server holds the
// answer until the statement has finished, so an error found late is an
// error, not a cut answer. Failures, as the user reads them (never with the
// credentials):
//  - the server cannot be reached: "Cannot reach the ClickHouse server at URL (...)"
//  - no byte moved for the time-out, while sending or waiting for the
//    answer: "The ClickHouse server at URL did not answer within N seconds"
//    ("1 second")
//  - the connection broke: "The ClickHouse server at URL closed the connection (...)"
//  - user or password refused: "The ClickHouse server at URL refused the user name or password"
//  - any other HTTP or SQL error: "The ClickHouse server reported: " and the
//    first line of its answer, quoted (AppError::quoting).
std::string ClickHouseQuery(const ClickHouseServer& server, const std::string& sql,
                            const std::vector<ExternalTable>& tables = {});

// An HTTP answer as it came: its status, its body and the seconds of its
// Retry-After header (-1 when it has none), and the bytes of the URL asked.
struct HttpReply {
    long status = 0;
    std::string body;
    long retryAfterSeconds = -1;
    std::size_t urlBytes = 0;
};

// Runs one SELECT by GET, the statement in the URL's query with `settings`
// beside it, and returns the answer whatever its status; only a failure to
// exchange it throws (as ClickHouseQuery). The server streams such an answer
// as it computes it: an error found late ends the body after a 200, and a
// limit on the result's rows may cut it short silently, so the caller checks
// that it is whole.
HttpReply ClickHouseGet(const ClickHouseServer& server, const std::string& sql,
                        const std::vector<std::pair<std::string, std::string>>& settings = {});
// The bytes of the URL that ClickHouseGet asks for `sql`.
std::size_t ClickHouseGetUrlBytes(const ClickHouseServer& server, const std::string& sql);

// The same POST as ClickHouseQuery, with `settings` beside the statement,
// its answer whatever its status (see ClickHouseGet).
HttpReply ClickHousePost(const ClickHouseServer& server, const std::string& sql,
                         const std::vector<ExternalTable>& tables,
                         const std::vector<std::pair<std::string, std::string>>& settings);

// Fails with the message of an answer other than 200, as ClickHouseQuery
// does; a 414 is "The ClickHouse server at URL refused a request as too long
// (HTTP 414)".
[[noreturn]] void ThrowClickHouseFailure(const ClickHouseServer& server, const HttpReply& reply);

// The server's error code in an answer ("Code: 164, ..."), 0 when none.
int ClickHouseErrorCode(std::string_view body);
// Whether a code is the server's for a result over a limit of rows or bytes
// (result_overflow_mode=throw).
inline bool IsResultLimitCode(int code) {
    return code == 158 || code == 396;
}

// Runs an INSERT whose data `produce` streams: each call fills up to `size`
// bytes at `buffer` and returns how many, 0 at the end. An AppError thrown by
// `produce` ends the request (the server then drops the rows of the
// statement) and is rethrown; the server's failures read as above.
void ClickHouseInsert(const ClickHouseServer& server, const std::string& sql,
                      const std::function<std::size_t(char* buffer, std::size_t size)>& produce);

// TabSeparated text: one row's fields with the escapes undone (\t \n \\ \'
// \0 \b \f \r), and a field escaped as the server escapes it.
std::vector<std::string> TsvFields(std::string_view line);
// Every row of a TabSeparated answer, split into its fields.
std::vector<std::vector<std::string>> TsvRows(std::string_view answer);
std::string TsvEscape(std::string_view field);

// A string as a ClickHouse string literal in single quotes.
std::string SqlString(std::string_view text);
