#include "cli/working_paths.h"

#include "core/errors.h"
#include "path/report.h"
#include "records/month_library.h"
#include "records/month_note.h"
#include "records/spot_file.h"

namespace fs = std::filesystem;

std::string PathInDir(const std::string& dir, const std::string& path) {
    if (path == "-" || fs::path(path).is_absolute())
        return path;
    return (fs::path(dir) / path).string();
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec)
        return true;
    // Hard links, and names the path text cannot tell apart.
    return fs::equivalent(a, b, ec) && !ec;
}

void RefuseOwnFile(const std::string& dir, const std::string& name) {
    const std::string path = PathInDir(dir, name);
    std::string own;
    for (const char* file : {kSpotFileName, kMonthNoteFileName, kReportFileName})
        if (SameFile(path, fs::path(dir) / file))
            own = file;
    // IsLibraryFile takes the name as given: it finds it in `dir` itself.
    if (own.empty() && IsLibraryFile(dir, name)) {
        std::error_code ec;
        own = fs::weakly_canonical(path, ec).filename().string();
    }
    if (!own.empty())
        throw AppError::quoting("An output must not replace " + own + ": '", name, "'");
}
