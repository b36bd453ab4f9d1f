#include "import/csv_import.h"

#include "main/errors.h"

double TextToRealLoose(std::string_view) {
    return 0.0;
}

void RunImport(const std::string&, const std::filesystem::path&, SpotRecord&, BigReadln&,
               ProgressSink&) {
    throw AppError("not implemented");
}
