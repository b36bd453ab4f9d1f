#pragma once

#include <filesystem>
#include <string>

// -C means working in DIR: a relative path the user gives is found there too;
// "-" (standard input or output) and absolute paths stay as they are.
std::string PathInDir(const std::string& dir, const std::string& path);

// Whether two names reach the same file: through "..", symbolic links or hard
// links alike.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Fails with AppError, before a scan, when the output `name` would overwrite
// one of spotlane's own files in `dir`: the record file (which a scan holds
// only for reading), the report, or a file of the library of months.
void RefuseOwnFile(const std::string& dir, const std::string& name);
