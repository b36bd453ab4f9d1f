/*
 * Gathers a user and a password from the environment and the credentials file and hands them with
 * the URL to ParseClickHouseUrl. The file is read first on every call, so a malformed line fails
 * even when the environment supplies both values.
 */
#include "engine/clickhouse_credentials.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/errors.h"

namespace {

// An absent optional means the file has no such line; an empty string means it has one with no
// value.
struct Credentials {
    std::optional<std::string> user;
    std::optional<std::string> password;
};

std::filesystem::path credentialsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config && *config == '/')
        return std::filesystem::path(config) / "spotlane" / "clickhouse";
    if (home && *home)
        return std::filesystem::path(home) / ".config" / "spotlane" / "clickhouse";
    return {};
}

// Blank lines and # comments aside, each line is user=NAME or
// password=SECRET.
Credentials readCredentials(const std::filesystem::path& path) {
    Credentials found;
    std::ifstream in(path);
    // A missing or unreadable file is no error and gives no credentials.
    if (path.empty() || !in)
        return found;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        // The rest of the line is taken as it stands, spaces included, and a repeated line
        // replaces the earlier one.
        if (line.starts_with("user="))
            found.user = line.substr(5);
        else if (line.starts_with("password="))
            found.password = line.substr(9);
        else
            throw AppError(path.string() + ", line " + std::to_string(number) +
                           ": write user=NAME or password=SECRET");
    }
    return found;
}

} // namespace

ClickHouseServer ClickHouseServerOf(std::string_view url, long timeoutSeconds) {
    const Credentials file = readCredentials(credentialsFile());
    const char* user = std::getenv("SPOTLANE_CLICKHOUSE_USER");
    const char* password = std::getenv("SPOTLANE_CLICKHOUSE_PASSWORD");
    // User and password are chosen separately, so one may come from the environment and the other
    // from the file. A variable set to empty text still wins, since the test is for null. The
    // c_str pointers stay valid because `file` lives until the call returns.
    return ParseClickHouseUrl(url == kPublicServerWord ? kPublicServerUrl : url,
                              user        ? user
                              : file.user ? file.user->c_str()
                                          : nullptr,
                              password        ? password
                              : file.password ? file.password->c_str()
                                              : nullptr,
                              timeoutSeconds);
}
