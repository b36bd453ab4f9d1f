#include "core/errors.h"

#include <cerrno>
#include <filesystem>

AppError AppError::quoting(std::string_view before, std::string_view input,
                           std::string_view after) {
    AppError e(std::string(before) + std::string(input) + std::string(after));
    e.quoteBegin_ = before.size();
    e.quoteSize_ = input.size();
    e.quoted_ = true;
    return e;
}

std::string FileErrorMessage(int err) {
    switch (err) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kDiskFull;
    default:
        return "I/O error " + std::to_string(err);
    }
}

namespace {

// The first folder of `folder` that does not exist (or is no folder), as
// the user would look for it.
std::string MissingFolder(const std::filesystem::path& folder) {
    std::filesystem::path at;
    std::error_code ec;
    for (const std::filesystem::path& part : folder) {
        at /= part;
        if (!std::filesystem::is_directory(at, ec))
            return at.string();
    }
    return folder.string();
}

} // namespace

void ThrowFileError(int err) {
    throw AppError(FileErrorMessage(err));
}

void ThrowOpenError(int err, const std::string& path) {
    AppError e(FileErrorMessage(err));
    e.setSubject(path);
    if (err == ENOENT) {
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
            e = AppError("Invalid filename");
            e.setSubject(MissingFolder(parent));
        }
    }
    throw e;
}

std::string DisplayText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string DisplayText(const std::string& message, const std::string& note) {
    if (note.empty())
        return DisplayText(message);
    const bool continues = !(note[0] >= 'A' && note[0] <= 'Z');
    return (continues ? message + "; " : DisplayText(message) + " ") + DisplayText(note);
}
