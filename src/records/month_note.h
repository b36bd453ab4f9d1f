#pragma once

#include <filesystem>
#include <optional>

#include "core/year_month.h"

// A record keeps a spot's day and hour but not its month, so "spotlane.dat"
// alone cannot say which month it holds. Its import notes that month in a
// small text file beside it ("2024-03" and a line feed), which the record
// file's format never sees; a scan names the month from it.
inline constexpr const char* kMonthNoteFileName = "spotlane.dat.month";

// The month the note in `dir` names; none when there is no note or it says
// nothing readable (a note is never worth failing a scan over).
std::optional<YearMonth> ReadMonthNote(const std::filesystem::path& dir);

// Replaces the note in `dir` whole: written under a new name and renamed
// over the old, so a reader finds the old note or the new one. Without a
// month it is removed. Fails with AppError (the file's message).
void WriteMonthNote(const std::filesystem::path& dir, std::optional<YearMonth> month);
