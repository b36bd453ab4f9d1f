#include "records/month_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "core/errors.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifestHeading =
    "# spotlane library of months: month, records, first day, last day, added (UTC), sources";

// A source name may hold any byte but the tab and line feed that part the
// manifest's fields; those, other control bytes and the backslash are
// written as \xHH.
std::string escapeName(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == '\\' || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void damaged(const fs::path& dir) {
    throw AppError("The library's list of months is damaged: " +
                   (dir / kManifestFileName).string());
}

std::string unescapeName(std::string_view text, const fs::path& dir) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 3 >= text.size())
            damaged(dir);
        const int high = hexDigit(text[i + 2]);
        const int low = hexDigit(text[i + 3]);
        if (text[i + 1] != 'x' || high < 0 || low < 0)
            damaged(dir);
        out += static_cast<char>(high * 16 + low);
        i += 3;
    }
    return out;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

template <typename Int> bool parseInt(std::string_view text, Int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::string readWhole(const fs::path& path) {
    FileHandle file = FileHandle::open(path.string(), O_RDONLY);
    std::string text;
    char buffer[65536];
    while (const std::size_t n = file.readSome(buffer, sizeof buffer))
        text.append(buffer, n);
    file.close();
    return text;
}

} // namespace

std::string MonthFileName(YearMonth month) {
    return "spotlane-" + month.text() + ".dat";
}

std::vector<LibraryMonth> ReadLibrary(const fs::path& dir) {
    std::error_code failed;
    if (!fs::exists(dir / kManifestFileName, failed))
        return {};
    const std::string text = readWhole(dir / kManifestFileName);
    std::vector<LibraryMonth> months;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        if (eol == std::string_view::npos)
            damaged(dir);
        const std::string_view line = rest.substr(0, eol);
        rest.remove_prefix(eol + 1);
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string_view> fields = splitTabs(line);
        LibraryMonth m;
        const std::optional<YearMonth> month = ParseYearMonth(fields[0]);
        if (fields.size() < 6 || !month || !parseInt(fields[1], m.records) ||
            !parseInt(fields[2], m.firstDay) || !parseInt(fields[3], m.lastDay))
            damaged(dir);
        m.month = *month;
        m.added = fields[4];
        for (std::size_t i = 5; i < fields.size(); ++i)
            m.sources.push_back(unescapeName(fields[i], dir));
        months.push_back(std::move(m));
    }
    std::sort(months.begin(), months.end(),
              [](const LibraryMonth& a, const LibraryMonth& b) { return a.month < b.month; });
    return months;
}

void WriteLibrary(const fs::path& dir, const std::vector<LibraryMonth>& months) {
    std::string text(kManifestHeading);
    text += '\n';
    for (const LibraryMonth& m : months) {
        text += m.month.text() + '\t' + std::to_string(m.records) + '\t' +
                std::to_string(m.firstDay) + '\t' + std::to_string(m.lastDay) + '\t' + m.added;
        for (const std::string& source : m.sources)
            text += '\t' + escapeName(source);
        text += '\n';
    }
    const fs::path manifest = dir / kManifestFileName;
    const fs::path fresh = dir / (std::string(kManifestFileName) + ".new");
    FileHandle file = FileHandle::open(fresh.string(), O_WRONLY | O_CREAT | O_TRUNC);
    file.writeAll(text.data(), text.size());
    if (fdatasync(file.fd()) != 0)
        ThrowFileError(errno);
    file.close();
    if (std::rename(fresh.c_str(), manifest.c_str()) != 0)
        ThrowFileError(errno);
}

bool IsLibraryFile(const fs::path& dir, const std::string& path) {
    fs::path full = fs::path(path).is_absolute() ? fs::path(path) : dir / path;
    std::error_code failed;
    const fs::path canonical = fs::weakly_canonical(full, failed);
    if (failed)
        return false;
    const fs::path folder = fs::weakly_canonical(dir, failed);
    if (failed || canonical.parent_path() != folder)
        return false;
    const std::string name = canonical.filename().string();
    if (name == kManifestFileName)
        return true;
    // "spotlane-YYYY-MM.dat"
    constexpr std::string_view prefix = "spotlane-";
    constexpr std::string_view suffix = ".dat";
    return name.size() == prefix.size() + 7 + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix) &&
           ParseYearMonth(std::string_view(name).substr(prefix.size(), 7));
}

FileHandle LockLibrary(const fs::path& dir, bool exclusive) {
    FileHandle folder = FileHandle::open(dir.empty() ? "." : dir.string(), O_RDONLY | O_DIRECTORY);
    folder.lockOrFail(exclusive);
    return folder;
}

std::vector<MonthListing> ListMonths(const fs::path& dir) {
    const FileHandle lock = LockLibrary(dir, false);
    std::vector<MonthListing> listing;
    for (const LibraryMonth& m : ReadLibrary(dir)) {
        MonthListing row{m.month, m.records, "-", "missing", ""};
        if (m.records > 0)
            row.days = std::to_string(m.firstDay) + "-" + std::to_string(m.lastDay);
        std::error_code failed;
        const auto bytes = fs::file_size(dir / MonthFileName(m.month), failed);
        if (!failed)
            row.bytes = std::to_string(bytes);
        for (const std::string& source : m.sources)
            row.sources += (row.sources.empty() ? "" : ", ") + source;
        listing.push_back(std::move(row));
    }
    return listing;
}
