#pragma once

#include <optional>
#include <string>

#include "core/settings.h"
#include "core/year_month.h"
#include "path/range_answer.h"

// Where an answer's spots came from. Two saved pictures or exports must be
// told apart by what they say, so every one names its path, its period and
// its source from this and the settings.
struct AnswerScope {
    enum class Kind { RecordFile, Library, Server };
    Kind kind = Kind::RecordFile;
    // The months the spots were read from, both ends included: a range's
    // ends, or the month the record file's note names (from == to); none for
    // a record file without a note.
    std::optional<YearMonth> from;
    std::optional<YearMonth> to;
    // The source in words: "spotlane.dat", "the library of months", "the
    // ClickHouse table wspr.rx at https://...".
    std::string source;
};

// The record file's scope: the month its import noted, if any.
AnswerScope RecordFileScope(std::optional<YearMonth> month);
// A range's scope: its ends and its source, the library's or a server's.
AnswerScope RangeScope(const RangeAnswer& answer);

// "JO31 within 500 km <-> PM95 within 500 km": both regions, as typed.
std::string PathText(const PathSettings& settings);
// "2024-01 to 2024-12, days 1 to 31"; "month unknown, days 1 to 31" for a
// record file without a note.
std::string PeriodText(const PathSettings& settings, const AnswerScope& scope);
// "2024-03, days 1 to 31, from spotlane.dat": the period and the source.
std::string ScopeText(const PathSettings& settings, const AnswerScope& scope);

// What an export says it shows, as a picture's title says it. CSV: the
// columns "path", "period" and "source" after a grid's own, the same values
// in every row, so that any CSV reader takes them as it takes the rest (a
// comment line above the header would break the readers that know no
// comments); `prefix` names a side ("a_"). Each header and value starts with
// its comma.
struct CsvScopeColumns {
    std::string header;
    std::string values;
};
CsvScopeColumns ScopeColumns(const PathSettings& settings, const AnswerScope& scope,
                             const std::string& prefix = "");
// JSON: {"path": ..., "period": ..., "source": ...}.
std::string JsonScope(const PathSettings& settings, const AnswerScope& scope);
