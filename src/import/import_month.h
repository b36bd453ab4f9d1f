#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "core/year_month.h"
#include "import/csv_import.h"
#include "import/line_months.h"

// The month the most of `months`' dated lines fall in (the earlier of two
// with as many); none when no line is dated.
std::optional<YearMonth> MostLinesMonth(const LineMonths& months);

// Runs `import`, which converts an archive into the record file in `dir`
// and tells the month of each line into the LineMonths it is given, and
// keeps the month note beside the record file true to it: once the import
// succeeds, the note names MostLinesMonth; once it fails having replaced the
// record file, the note is removed (its spots' month is unknown); a failure
// that left the record file as it was leaves the note too. Rethrows the
// import's failure; fails with AppError where the note cannot be written.
ImportSummary NotingImportMonth(const std::filesystem::path& dir,
                                const std::function<ImportSummary(LineMonths*)>& import);
