#include "records/month_library.h"

std::string MonthFileName(YearMonth month) {
    return "spotlane-" + month.text() + ".dat";
}

std::vector<LibraryMonth> ReadLibrary(const std::filesystem::path&) {
    return {};
}

bool IsLibraryFile(const std::filesystem::path&, const std::string&) {
    return false;
}
