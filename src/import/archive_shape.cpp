#include "import/archive_shape.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "core/convert.h"

namespace {

constexpr const char* kNotAnArchive = " is not a WSPR spot archive: its first line is ";
constexpr std::size_t kFields = 13;

// The line's first 13 comma-terminated fields (fewer when it has fewer
// commas), carriage returns left out; returns how many there are.
std::size_t splitFields(std::string_view line, std::string& text,
                        std::array<std::string_view, kFields>& field) {
    text.clear();
    for (const char c : line)
        if (c != '\r')
            text += c;
    std::size_t count = 0;
    std::size_t start = 0;
    for (; count < kFields; ++count) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            break;
        field[count] = std::string_view(text).substr(start, comma - start);
        start = comma + 1;
    }
    return count;
}

// Seconds as the archive writes them: digits, perhaps a decimal point and
// more digits.
bool isTimeStamp(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == 0)
        return false;
    if (i < text.size() && text[i] == '.')
        ++i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i == text.size();
}

bool isInteger(std::string_view text) {
    try {
        TextToInt(text);
        return true;
    } catch (const AppError&) {
        return false;
    }
}

// A column's name: a letter first, perhaps in double quotes.
bool isWord(std::string_view text) {
    if (text.starts_with('"'))
        text.remove_prefix(1);
    return !text.empty() &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

// Names where the archive has its numbers: fields 2, 5, 9 and 13, as many
// of them as the line has, field 2 at least.
bool isHeader(std::string_view line) {
    std::string text;
    std::array<std::string_view, kFields> field;
    const std::size_t count = splitFields(line, text, field);
    if (count < 2)
        return false;
    for (const std::size_t number : {2u, 5u, 9u, 13u})
        if (number <= count && !isWord(field[number - 1]))
            return false;
    return true;
}

// At most kShownFirstLineMax bytes of the line, never cut inside a UTF-8
// character; a terminal's front end makes control bytes visible.
std::string shownLine(std::string_view line) {
    if (line.size() <= kShownFirstLineMax)
        return std::string(line);
    std::size_t cut = kShownFirstLineMax;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0u) == 0x80u)
        --cut;
    return std::string(line.substr(0, cut)) + "...";
}

// The first line of the head, without its line end.
std::string_view firstLine(std::string_view head) {
    std::string_view line = head.substr(0, std::min(head.find('\n'), HeadTap::kHeadSize));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace

bool HasArchiveShape(std::string_view line) {
    std::string text;
    std::array<std::string_view, kFields> field;
    return splitFields(line, text, field) == kFields && isTimeStamp(field[1]) &&
           isInteger(field[4]) && isInteger(field[8]) && isInteger(field[12]);
}

bool StartsLikeAnArchive(std::string_view head) {
    return head.empty() || HasArchiveShape(firstLine(head));
}

void RefuseUnlessArchive(HeadTap& data, const std::string& csvPath) {
    if (StartsLikeAnArchive(data.readHead()))
        return;
    const std::string_view line = firstLine(data.head());
    // The line may be what damage made of the data's first line.
    data.verifyRest();
    const std::string name = csvPath == "-" ? std::string("standard input")
                                            : std::filesystem::path(csvPath).filename().string();
    if (isHeader(line))
        throw AppError(name + kNotAnArchive + "a header of column names ('" + shownLine(line) +
                       "'); remove it");
    throw AppError(name + kNotAnArchive + "'" + shownLine(line) + "'");
}

bool IsNotAnArchive(const AppError& failure) {
    return !failure.quotesInput() && failure.message().find(kNotAnArchive) != std::string::npos;
}
