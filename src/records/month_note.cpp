/*
 * Reads and replaces the one-line month note beside the record file; reading turns an AppError
 * into "no month", while writing passes its failures on to the caller.
 */
#include "records/month_note.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>

#include "core/errors.h"
#include "core/file_handle.h"

namespace fs = std::filesystem;

std::optional<YearMonth> ReadMonthNote(const fs::path& dir) {
    try {
        FileHandle note = FileHandle::openToRead((dir / kMonthNoteFileName).string());
        char text[16];
        const std::size_t size = note.readSome(text, sizeof text);
        note.close();
        std::string_view month(text, size);
        if (!month.empty() && month.back() == '\n')
            month.remove_suffix(1);
        return ParseYearMonth(month);
    } catch (const AppError&) {
        return std::nullopt;
    }
}

void WriteMonthNote(const fs::path& dir, std::optional<YearMonth> month) {
    const fs::path note = dir / kMonthNoteFileName;
    if (!month) {
        // A note that is already absent is the wanted state, so ENOENT is no failure.
        if (std::remove(note.c_str()) != 0 && errno != ENOENT)
            ThrowFileError(errno);
        return;
    }
    const fs::path fresh = dir / (std::string(kMonthNoteFileName) + ".new");
    const std::string text = month->text() + '\n';
    FileHandle file = FileHandle::open(fresh.string(), O_WRONLY | O_CREAT | O_TRUNC);
    file.writeAll(text.data(), text.size());
    file.close();
    if (std::rename(fresh.c_str(), note.c_str()) != 0) {
        // Kept before the clean-up, because std::remove may change errno and the caller must be
        // told why the rename failed.
        const int err = errno;
        std::remove(fresh.c_str());
        ThrowFileError(err);
    }
}
