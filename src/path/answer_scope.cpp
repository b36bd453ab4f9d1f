/*
 * Describes where an answer came from and writes that description as plain text, CSV columns or
 * JSON. The two scope makers fill an AnswerScope. PathText and PeriodText then word it together
 * with the settings, and ScopeText, ScopeColumns and JsonScope build on those two, so titles and
 * exports agree word for word.
 */
#include "path/answer_scope.h"

#include "path/grid_export.h"
#include "path/range_export.h"
#include "path/report.h"
#include "records/spot_file.h"

AnswerScope RecordFileScope(std::optional<YearMonth> month) {
    return {AnswerScope::Kind::RecordFile, month, month, kSpotFileName};
}

AnswerScope RangeScope(const RangeAnswer& answer) {
    // The kind rests on the source's name alone: any name other than kLibrarySourceName counts as
    // a server.
    const AnswerScope::Kind kind = answer.source == kLibrarySourceName ? AnswerScope::Kind::Library
                                                                       : AnswerScope::Kind::Server;
    return {kind, answer.from, answer.to, answer.source};
}

std::string PathText(const PathSettings& s) {
    return s.stn1ML + " within " + FormatReal(s.km1, 1, 0) + " km <-> " + s.stn2ML + " within " +
           FormatReal(s.km2, 1, 0) + " km";
}

std::string PeriodText(const PathSettings& s, const AnswerScope& scope) {
    // Both ends are needed; with either one absent the months read as unknown, but the days are
    // still given.
    const std::string months =
        scope.from && scope.to ? RangeText(*scope.from, *scope.to) : "month unknown";
    return months + ", days " + std::to_string(s.daylo) + " to " + std::to_string(s.dayhi);
}

std::string ScopeText(const PathSettings& s, const AnswerScope& scope) {
    return PeriodText(s, scope) + ", from " + scope.source;
}

namespace {

// A CSV field of Latin-1 bytes as UTF-8, quoted where it holds a comma, a
// quote or a line end.
std::string csvField(const std::string& bytes) {
    std::string text;
    bool quote = false;
    for (const char c : bytes) {
        // As a plain char, a byte from 0x80 up may be negative and would shift wrongly. Such a
        // byte becomes two: 0xe9 turns into 0xc3 0xa9.
        const auto byte = static_cast<unsigned char>(c);
        quote |= c == ',' || c == '"' || c == '\r' || c == '\n';
        // A quote is doubled and the whole field quoted: a"b becomes "a""b".
        if (c == '"')
            text += '"';
        if (byte >= 0x80) {
            text += static_cast<char>(0xc0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3f));
        } else {
            text += c;
        }
    }
    return quote ? '"' + text + '"' : text;
}

} // namespace

CsvScopeColumns ScopeColumns(const PathSettings& s, const AnswerScope& scope,
                             const std::string& prefix) {
    CsvScopeColumns columns;
    // The names here and the values below must keep the same order, since only their position ties
    // a value to its header.
    for (const char* name : {"path", "period", "source"})
        columns.header += "," + prefix + name;
    for (const std::string& value : {PathText(s), PeriodText(s, scope), scope.source})
        columns.values += "," + csvField(value);
    return columns;
}

std::string JsonScope(const PathSettings& s, const AnswerScope& scope) {
    return "{\"path\": " + JsonString(PathText(s)) +
           ", \"period\": " + JsonString(PeriodText(s, scope)) +
           ", \"source\": " + JsonString(scope.source) + "}";
}
