#include "engine/clickhouse_http.h"

#include <curl/curl.h>

#ifdef __linux__
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "core/errors.h"
#include "core/progress.h"

namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using Easy = std::unique_ptr<CURL, EasyDeleter>;

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A part of the URL, decoded; empty when it has none.
std::string urlPart(CURLU* u, CURLUPart part, unsigned flags = CURLU_URLDECODE) {
    char* text = nullptr;
    if (curl_url_get(u, part, &text, flags) != CURLUE_OK || text == nullptr)
        return {};
    std::string value(text);
    curl_free(text);
    return value;
}

[[noreturn]] void badUrl() {
    throw AppError("The ClickHouse URL must have the form http://[USER:PASSWORD@]HOST[:PORT]/");
}

// The request URL: the server's, with its own query and `params` appended.
std::string requestUrl(const ClickHouseServer& server,
                       const std::vector<std::pair<std::string, std::string>>& params) {
    Url u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, server.url.c_str(), 0) != CURLUE_OK)
        badUrl();
    if (!server.query.empty())
        curl_url_set(u.get(), CURLUPART_QUERY, server.query.c_str(), 0);
    for (const auto& [name, value] : params) {
        const std::string pair = name + "=" + value;
        curl_url_set(u.get(), CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE);
    }
    return urlPart(u.get(), CURLUPART_URL, 0);
}

// A part of a query string with its %XX escapes and '+' undone.
std::string queryDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hex = [&](std::size_t at) {
            const char ch = text[at];
            return ch >= '0' && ch <= '9'   ? ch - '0'
                   : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                   : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                            : -1;
        };
        if (text[i] == '%' && i + 2 < text.size() && hex(i + 1) >= 0 && hex(i + 2) >= 0) {
            out += static_cast<char>(hex(i + 1) * 16 + hex(i + 2));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

std::string firstLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    // 18.x servers add the exception's class name after the text.
    constexpr std::string_view kWhat = ", e.what() = DB::Exception";
    if (line.size() >= kWhat.size() && line.substr(line.size() - kWhat.size()) == kWhat)
        line.remove_suffix(kWhat.size());
    return std::string(line);
}

// The server's error codes for a user or password it does not accept.
bool isAuthFailure(long status, std::string_view body) {
    if (status == 401 || status == 403)
        return true;
    for (const char* code : {"Code: 192,", "Code: 193,", "Code: 194,", "Code: 516", "Code: 192.",
                             "Code: 193.", "Code: 194."})
        if (body.substr(0, std::strlen(code)) == code)
            return true;
    return false;
}

size_t appendBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The time-out bounds silence, not the request: a month's rows may stream
// for far longer than it over a slow link, as long as bytes keep moving
// either way, and the wait for the answer after them is silence too.
class Silence {
public:
    Silence(long limitSeconds, const std::atomic<bool>* cancel)
        : limit_(limitSeconds), cancel_(cancel) {}
    bool cancelled() const { return cancel_ && cancel_->load(); }
    // Something moved, or the request's own data was just made.
    void moved() { since_ = std::chrono::steady_clock::now(); }

    // The request's connection, as libcurl opens it (each request has its own).
    static int opened(void* context, curl_socket_t socket, curlsocktype) {
        static_cast<Silence*>(context)->socket_ = socket;
        return CURL_SOCKOPT_OK;
    }

    static int check(void* context, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
        auto* s = static_cast<Silence*>(context);
        if (s->cancelled())
            return 1; // ends the request
        const curl_off_t bytes = s->bytesMoved(down + up);
        if (bytes != s->bytes_) {
            s->bytes_ = bytes;
            s->moved();
        } else if (std::chrono::steady_clock::now() - s->since_ >= s->limit_) {
            return 1; // ends the request
        }
        return 0;
    }

private:
    // What the connection has moved: the bytes the server acknowledged and
    // those it sent, where the system tells. libcurl's own count of bytes
    // sent stops when the last ones are in the socket's buffer, which can
    // hold megabytes that the link is still carrying.
    curl_off_t bytesMoved(curl_off_t curlCount) const {
#ifdef __linux__
        tcp_info info{};
        socklen_t size = sizeof info;
        if (socket_ != CURL_SOCKET_BAD &&
            getsockopt(socket_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
            size >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
            return static_cast<curl_off_t>(info.tcpi_bytes_acked + info.tcpi_bytes_received);
#endif
        return curlCount;
    }

    curl_socket_t socket_ = CURL_SOCKET_BAD;
    std::chrono::seconds limit_;
    const std::atomic<bool>* cancel_;
    curl_off_t bytes_ = 0;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

struct Producer {
    const std::function<std::size_t(char*, std::size_t)>* produce;
    Silence* silence = nullptr;
    std::exception_ptr failure;
};

size_t readBody(char* buffer, size_t size, size_t count, void* context) {
    auto* p = static_cast<Producer*>(context);
    try {
        // Waiting for our own rows is no silence of the server's.
        const std::size_t n = (*p->produce)(buffer, size * count);
        if (p->silence)
            p->silence->moved();
        return n;
    } catch (...) {
        p->failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

// The seconds of a Retry-After header (the form in seconds; a date reads
// as none).
size_t readHeader(char* data, size_t size, size_t count, void* out) {
    const std::string_view line(data, size * count);
    constexpr std::string_view kName = "retry-after:";
    if (line.size() > kName.size()) {
        std::string name(line.substr(0, kName.size()));
        for (char& ch : name)
            ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        if (name == kName) {
            std::string_view value = line.substr(kName.size());
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            long seconds = 0;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (ec == std::errc{} && end != value.data() && seconds >= 0)
                *static_cast<long*>(out) = seconds;
        }
    }
    return size * count;
}

// Performs the prepared request; a failure to exchange it throws with its
// message, any HTTP status comes back.
HttpReply exchange(const ClickHouseServer& server, CURL* c, const std::string& url,
                   Producer* producer = nullptr) {
    HttpReply reply;
    std::string& body = reply.body;
    char curlError[CURL_ERROR_SIZE] = {};
    Silence silence(server.timeoutSeconds, server.cancel);
    if (silence.cancelled())
        throw CommandCancelled();
    if (producer)
        producer->silence = &silence;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, server.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Silence::check);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &silence);
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, Silence::opened);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, &silence);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "spotlane/" SPOTLANE_VERSION);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply.retryAfterSeconds);
    if (!server.user.empty() || !server.password.empty()) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(c, CURLOPT_USERNAME,
                         server.user.empty() ? "default" : server.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, server.password.c_str());
    }
    const CURLcode rc = curl_easy_perform(c);
    if (producer && producer->failure)
        std::rethrow_exception(producer->failure);
    if (rc == CURLE_ABORTED_BY_CALLBACK && silence.cancelled())
        throw CommandCancelled();
    const std::string at = "The ClickHouse server at " + server.url;
    switch (rc) {
    case CURLE_OK:
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_PROXY:
        throw AppError("Cannot reach the ClickHouse server at " + server.url + " (" +
                       curl_easy_strerror(rc) + ")");
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_OPERATION_TIMEDOUT:
        throw AppError(at + " did not answer within " + std::to_string(server.timeoutSeconds) +
                       (server.timeoutSeconds == 1 ? " second" : " seconds"));
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        throw AppError(at + " closed the connection (" + curl_easy_strerror(rc) + ")");
    default:
        throw AppError(at + " failed: " + curl_easy_strerror(rc));
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

// The body of a 200 answer; any other fails with its message.
std::string perform(const ClickHouseServer& server, CURL* c, const std::string& url,
                    Producer* producer = nullptr) {
    HttpReply reply = exchange(server, c, url, producer);
    if (reply.status != 200)
        ThrowClickHouseFailure(server, reply);
    return std::move(reply.body);
}

Easy newEasy() {
    initCurl();
    Easy c(curl_easy_init());
    if (!c)
        throw AppError("Cannot start an HTTP request");
    return c;
}

} // namespace

void ThrowClickHouseFailure(const ClickHouseServer& server, const HttpReply& reply) {
    const std::string at = "The ClickHouse server at " + server.url;
    const long status = reply.status;
    const std::string& body = reply.body;
    if (status == 414)
        throw AppError(at + " refused a request as too long (HTTP 414)");
    if (isAuthFailure(status, body))
        throw AppError(at + " refused the user name or password");
    const std::string line = firstLine(body);
    if (line.empty())
        throw AppError(at + " answered HTTP status " + std::to_string(status));
    throw AppError::quoting("The ClickHouse server reported: ", line, "");
}

int ClickHouseErrorCode(std::string_view body) {
    // "Code: 164, e.displayText() = ..." (older servers), "Code: 164. DB::..."
    constexpr std::string_view kCode = "Code: ";
    const std::size_t at = body.find(kCode);
    if (at == std::string_view::npos)
        return 0;
    int code = 0;
    const char* start = body.data() + at + kCode.size();
    const auto [end, ec] = std::from_chars(start, body.data() + body.size(), code);
    return ec == std::errc{} && end != start ? code : 0;
}

ClickHouseServer ParseClickHouseUrl(std::string_view url, const char* fallbackUser,
                                    const char* fallbackPassword, long timeoutSeconds) {
    initCurl();
    Url u(curl_url());
    const std::string text(url);
    if (!u || text.find_first_of(" \t\r\n") != std::string::npos ||
        curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        badUrl();
    const std::string scheme = urlPart(u.get(), CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https")
        badUrl();
    ClickHouseServer server;
    server.user = urlPart(u.get(), CURLUPART_USER);
    server.password = urlPart(u.get(), CURLUPART_PASSWORD);
    // The server also takes them from the query: they leave it, and the rest
    // of it (settings, a database) is sent but never shown.
    const std::string query = urlPart(u.get(), CURLUPART_QUERY, 0);
    for (std::size_t start = 0; start <= query.size();) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string_view pair = std::string_view(query).substr(start, end - start);
        const std::size_t equals = pair.find('=');
        const std::string name = queryDecoded(pair.substr(0, equals));
        const std::string value =
            equals == std::string_view::npos ? "" : queryDecoded(pair.substr(equals + 1));
        if (name == "user" || name == "password") {
            std::string& credential = name == "user" ? server.user : server.password;
            if (credential.empty())
                credential = value;
        } else if (!pair.empty()) {
            server.query += (server.query.empty() ? "" : "&") + std::string(pair);
        }
        start = end + 1;
    }
    if (server.user.empty() && fallbackUser)
        server.user = fallbackUser;
    if (server.password.empty() && fallbackPassword)
        server.password = fallbackPassword;
    curl_url_set(u.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(u.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(u.get(), CURLUPART_QUERY, nullptr, 0);
    curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
    server.url = urlPart(u.get(), CURLUPART_URL, 0);
    server.timeoutSeconds = timeoutSeconds;
    return server;
}

HttpReply ClickHousePost(const ClickHouseServer& server, const std::string& sql,
                         const std::vector<ExternalTable>& tables,
                         const std::vector<std::pair<std::string, std::string>>& settings) {
    Easy c = newEasy();
    std::vector<std::pair<std::string, std::string>> params = settings;
    params.emplace_back("wait_end_of_query", "1");
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    if (tables.empty()) {
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDS, sql.c_str());
        curl_easy_setopt(c.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sql.size()));
    } else {
        // With external data the body is the form, so the statement goes in
        // the URL; the tables' rows never do.
        params.emplace_back("query", sql);
        mime.reset(curl_mime_init(c.get()));
        for (const ExternalTable& t : tables) {
            params.emplace_back(t.name + "_structure", t.structure);
            params.emplace_back(t.name + "_format", "TabSeparated");
            curl_mimepart* part = curl_mime_addpart(mime.get());
            curl_mime_name(part, t.name.c_str());
            curl_mime_filename(part, t.name.c_str());
            curl_mime_data(part, t.tsv.data(), t.tsv.size());
        }
        curl_easy_setopt(c.get(), CURLOPT_MIMEPOST, mime.get());
    }
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Expect:"));
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, headers.get());
    return exchange(server, c.get(), requestUrl(server, params));
}

std::string ClickHouseQuery(const ClickHouseServer& server, const std::string& sql,
                            const std::vector<ExternalTable>& tables) {
    HttpReply reply = ClickHousePost(server, sql, tables, {});
    if (reply.status != 200)
        ThrowClickHouseFailure(server, reply);
    return std::move(reply.body);
}

HttpReply ClickHouseGet(const ClickHouseServer& server, const std::string& sql,
                        const std::vector<std::pair<std::string, std::string>>& settings) {
    Easy c = newEasy();
    std::vector<std::pair<std::string, std::string>> params = settings;
    params.emplace_back("query", sql);
    curl_easy_setopt(c.get(), CURLOPT_HTTPGET, 1L);
    const std::string url = requestUrl(server, params);
    HttpReply reply = exchange(server, c.get(), url);
    reply.urlBytes = url.size();
    return reply;
}

std::size_t ClickHouseGetUrlBytes(const ClickHouseServer& server, const std::string& sql) {
    return requestUrl(server, {{"query", sql}}).size();
}

void ClickHouseInsert(const ClickHouseServer& server, const std::string& sql,
                      const std::function<std::size_t(char*, std::size_t)>& produce) {
    Easy c = newEasy();
    Producer producer{&produce, nullptr, nullptr};
    curl_easy_setopt(c.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(c.get(), CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(c.get(), CURLOPT_READDATA, &producer);
    // Large pieces: fewer calls and writes for a month of rows.
    curl_easy_setopt(c.get(), CURLOPT_UPLOAD_BUFFERSIZE, 2L * 1024 * 1024);
    std::unique_ptr<curl_slist, ListDeleter> headers(
        curl_slist_append(curl_slist_append(nullptr, "Expect:"), "Transfer-Encoding: chunked"));
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, headers.get());
    perform(server, c.get(), requestUrl(server, {{"query", sql}}), &producer);
}

std::vector<std::string> TsvFields(std::string_view line) {
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (ch == '\t') {
            fields.emplace_back();
        } else if (ch == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            switch (e) {
            case 't':
                fields.back() += '\t';
                break;
            case 'n':
                fields.back() += '\n';
                break;
            case 'r':
                fields.back() += '\r';
                break;
            case 'b':
                fields.back() += '\b';
                break;
            case 'f':
                fields.back() += '\f';
                break;
            case '0':
                fields.back() += '\0';
                break;
            default:
                fields.back() += e;
                break; // \\ \' and any other
            }
        } else {
            fields.back() += ch;
        }
    }
    return fields;
}

std::vector<std::vector<std::string>> TsvRows(std::string_view answer) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find('\n', start);
        if (end == std::string_view::npos)
            end = answer.size();
        rows.push_back(TsvFields(answer.substr(start, end - start)));
        start = end + 1;
    }
    return rows;
}

std::string TsvEscape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (const char ch : field) {
        switch (ch) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += ch;
            break;
        }
    }
    return out;
}

std::string SqlString(std::string_view text) {
    std::string out = "'";
    for (const char ch : text) {
        if (ch == '\0') {
            out += "\\0";
            continue;
        }
        if (ch == '\\' || ch == '\'')
            out += '\\';
        out += ch;
    }
    return out + "'";
}
