#include "records/month_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>

#include "core/errors.h"
#include "records/spot_file.h"

namespace fs = std::filesystem;

namespace {

// A manifest that starts with another heading was written before manifests
// named the months' files ("..., added (UTC), sources"): its lines lack the
// file field, and each month's file is MonthFileName.
constexpr std::string_view kManifestHeading = "# spotlane library of months: month, records, "
                                              "first day, last day, added (UTC), file, sources";

constexpr std::string_view kNewSuffix = ".new";

// A month's two file names, "spotlane-2024-03.dat" and "spotlane-2024-03.b.dat".
std::array<std::string, 2> monthFileNames(YearMonth month) {
    return {MonthFileName(month), "spotlane-" + month.text() + ".b.dat"};
}

// The month whose file `name` may be.
std::optional<YearMonth> monthOfFileName(std::string_view name) {
    constexpr std::string_view prefix = "spotlane-";
    if (!name.starts_with(prefix) || name.size() < prefix.size() + 7)
        return std::nullopt;
    const std::optional<YearMonth> month = ParseYearMonth(name.substr(prefix.size(), 7));
    if (!month)
        return std::nullopt;
    const std::array<std::string, 2> names = monthFileNames(*month);
    if (name != names[0] && name != names[1])
        return std::nullopt;
    return month;
}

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

FileHandle openFolder(const fs::path& dir) {
    return FileHandle::open(dir.empty() ? "." : dir.string(), O_RDONLY | O_DIRECTORY);
}

// What an add that was killed left: its scratch file, the manifest or
// month files it was writing (".new"), and month files that no manifest
// names. Each is removed as far as it can be; a damaged manifest keeps
// every month file, for whoever mends it.
void removeLeftovers(const fs::path& dir) {
    const fs::path folder = dir.empty() ? fs::path(".") : dir;
    std::set<std::string> named;
    bool manifestRead = false;
    try {
        for (const LibraryMonth& m : ReadLibrary(dir))
            named.insert(m.file);
        manifestRead = true;
    } catch (const AppError&) {
        // Left to the command, which reads the manifest itself.
    }
    std::error_code failed;
    std::vector<fs::path> leftovers;
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const std::string name = it->path().filename().string();
        std::string_view unfinished = name;
        if (unfinished.ends_with(kNewSuffix))
            unfinished.remove_suffix(kNewSuffix.size());
        else
            unfinished = {};
        if (name == kAddScratchFileName || unfinished == kManifestFileName ||
            monthOfFileName(unfinished) ||
            (manifestRead && monthOfFileName(name) && !named.contains(name)))
            leftovers.push_back(it->path());
    }
    for (const fs::path& file : leftovers)
        fs::remove(file, failed);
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
    const bool namesFiles = text.starts_with(kManifestHeading) &&
                            text.size() > kManifestHeading.size() &&
                            text[kManifestHeading.size()] == '\n';
    // The fields before the sources; a month has at least one source.
    const std::size_t fixedFields = namesFiles ? 6 : 5;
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
        if (fields.size() <= fixedFields || !month || !parseInt(fields[1], m.records) ||
            !parseInt(fields[2], m.firstDay) || !parseInt(fields[3], m.lastDay))
            damaged(dir);
        m.month = *month;
        m.added = fields[4];
        m.file = namesFiles ? std::string(fields[5]) : MonthFileName(m.month);
        // Only a name of its own month: the manifest never leads a command
        // to read or remove another file.
        if (monthOfFileName(m.file) != m.month)
            damaged(dir);
        for (std::size_t i = fixedFields; i < fields.size(); ++i)
            m.sources.push_back(unescapeName(fields[i], dir));
        months.push_back(std::move(m));
    }
    const auto earlier = [](const LibraryMonth& a, const LibraryMonth& b) {
        return a.month < b.month;
    };
    std::sort(months.begin(), months.end(), earlier);
    const auto same = [](const LibraryMonth& a, const LibraryMonth& b) {
        return a.month == b.month;
    };
    if (std::adjacent_find(months.begin(), months.end(), same) != months.end())
        damaged(dir);
    return months;
}

std::string NewMonthFileName(YearMonth month, const std::vector<LibraryMonth>& library) {
    const std::array<std::string, 2> names = monthFileNames(month);
    for (const LibraryMonth& m : library)
        if (m.month == month && m.file == names[0])
            return names[1];
    return names[0];
}

void CheckMonthFile(const fs::path& dir, const LibraryMonth& month) {
    std::error_code failed;
    const uintmax_t bytes = fs::file_size(dir / month.file, failed);
    if (failed)
        return;
    const auto records = static_cast<int64_t>(bytes / SPOT_RECORD_SIZE);
    if (records != month.records)
        throw AppError("The library is damaged: " + (dir / month.file).string() + " holds " +
                       std::to_string(records) + " records where the list of months says " +
                       std::to_string(month.records));
}

void WriteLibrary(const fs::path& dir, const std::vector<LibraryMonth>& months) {
    std::string text(kManifestHeading);
    text += '\n';
    for (const LibraryMonth& m : months) {
        text += m.month.text() + '\t' + std::to_string(m.records) + '\t' +
                std::to_string(m.firstDay) + '\t' + std::to_string(m.lastDay) + '\t' + m.added +
                '\t' + m.file;
        for (const std::string& source : m.sources)
            text += '\t' + escapeName(source);
        text += '\n';
    }
    const fs::path manifest = dir / kManifestFileName;
    const fs::path fresh = dir / (std::string(kManifestFileName) + std::string(kNewSuffix));
    FileHandle file = FileHandle::open(fresh.string(), O_WRONLY | O_CREAT | O_TRUNC);
    file.writeAll(text.data(), text.size());
    file.sync();
    file.close();
    FileHandle folder = openFolder(dir);
    folder.sync();
    if (std::rename(fresh.c_str(), manifest.c_str()) != 0)
        ThrowFileError(errno);
    folder.sync();
    folder.close();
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
    return name == kManifestFileName || monthOfFileName(name);
}

FileHandle LockLibrary(const fs::path& dir, bool exclusive) {
    FileHandle folder = openFolder(dir);
    if (folder.lockOrFail(exclusive))
        removeLeftovers(dir);
    return folder;
}

std::vector<MonthListing> ListMonths(const fs::path& dir) {
    const FileHandle lock = LockLibrary(dir, false);
    std::vector<MonthListing> listing;
    for (const LibraryMonth& m : ReadLibrary(dir)) {
        MonthListing row{m.month, m.records, "-", "missing", ""};
        if (m.records > 0)
            row.days = std::to_string(m.firstDay) + "-" + std::to_string(m.lastDay);
        CheckMonthFile(dir, m);
        std::error_code failed;
        const auto bytes = fs::file_size(dir / m.file, failed);
        if (!failed)
            row.bytes = std::to_string(bytes);
        for (const std::string& source : m.sources)
            row.sources += (row.sources.empty() ? "" : ", ") + source;
        listing.push_back(std::move(row));
    }
    return listing;
}
