// spotlane-cli's side of the heat-map module: found beside the program (the
// build tree) or where it is installed, loaded at the first picture asked
// for, and kept until the program ends.

#include <dlfcn.h>
#include <filesystem>
#include <vector>

#include "cli/compare_command.h"
#include "cli/heat_map_module.h"
#include "cli/range_outputs.h"
#include "cli/scan_outputs.h"
#include "core/errors.h"
#include "path/answer_scope.h"

#ifdef SPOTLANE_HEATMAP_FROM_BIN

namespace {

struct HeatMapModule {
    HeatMapCheckName checkName = nullptr;
    HeatMapDraw draw = nullptr;
    void* handle = nullptr; // for the entry points looked up when first needed
};

const std::string kCannotLoad = "The picture module could not be loaded: ";

// The folder of the running program, absolute. Without it there is no
// trustworthy place to load code from: a relative name would be looked for
// in the current folder, which anyone may have filled.
std::filesystem::path programFolder() {
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed || !program.is_absolute())
        throw AppError(kCannotLoad + "the program's own folder is unknown");
    return program.parent_path();
}

// Beside the program (the build tree), then where it is installed. A module
// that is there but fails to load is the one to report: it would have been
// used.
void* openModule() {
    const std::filesystem::path bin = programFolder();
    std::vector<std::filesystem::path> tried;
    for (const std::filesystem::path& dir :
         {bin, (bin / SPOTLANE_HEATMAP_FROM_BIN).lexically_normal()}) {
        const std::filesystem::path file = dir / kHeatMapModuleFile;
        if (void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        const char* why = dlerror();
        std::error_code failed;
        if (std::filesystem::exists(file, failed))
            throw AppError(kCannotLoad + (why != nullptr ? why : file.string()));
        tried.push_back(file);
    }
    throw AppError(kCannotLoad + "neither " + tried[0].string() + " nor " + tried[1].string() +
                   " exists");
}

// The entry point `name`, which each one must have.
void* entryPoint(void* module, const char* name) {
    void* symbol = dlsym(module, name);
    if (symbol == nullptr)
        throw AppError(kCannotLoad + "it has no entry point " + name);
    return symbol;
}

HeatMapModule checkedEntryPoints(void* module) {
    const auto interface =
        reinterpret_cast<HeatMapInterfaceText>(entryPoint(module, kHeatMapInterfaceSymbol));
    const std::string theirs = interface();
    if (theirs != HeatMapInterface())
        throw AppError(kCannotLoad + "it belongs to another build (" + theirs + ", not " +
                       HeatMapInterface() + ")");
    HeatMapModule found;
    found.checkName =
        reinterpret_cast<HeatMapCheckName>(entryPoint(module, kHeatMapCheckNameSymbol));
    found.draw = reinterpret_cast<HeatMapDraw>(entryPoint(module, kHeatMapDrawSymbol));
    return found;
}

const HeatMapModule& loadModule() {
    static const HeatMapModule module = [] {
        void* handle = openModule();
        try {
            HeatMapModule found = checkedEntryPoints(handle);
            found.handle = handle;
            return found;
        } catch (...) {
            dlclose(handle);
            throw;
        }
    }();
    return module;
}

} // namespace

void CheckHeatMapName(const std::string& path) {
    std::string error;
    if (!loadModule().checkName(path, error))
        throw AppError(error);
}

void WriteHeatMap(const std::string& path, const PathSettings& settings, const ScanTotals& totals,
                  const PathGrid& grid, const AnswerScope& scope, const MarginScale& margins,
                  const PictureBands& bands) {
    std::string bytes;
    std::string error;
    if (!loadModule().draw(path, settings, totals, grid, scope, margins, bands, bytes, error))
        throw AppError(error);
    WriteOutput(path, bytes);
}

void WriteSeasonMap(const std::string& path, const PathSettings& settings,
                    const RangeAnswer& answer, const MarginScale& margins,
                    const PictureBands& bands) {
    const auto draw =
        reinterpret_cast<SeasonMapDraw>(entryPoint(loadModule().handle, kSeasonMapDrawSymbol));
    std::string bytes;
    std::string error;
    if (!draw(path, settings, answer, margins, bands, bytes, error))
        throw AppError(error);
    WriteOutput(path, bytes);
}

void WriteCompareMap(const std::string& path, const Comparison& comparison,
                     const MarginScale& margins) {
    const auto draw =
        reinterpret_cast<CompareMapDraw>(entryPoint(loadModule().handle, kCompareMapDrawSymbol));
    std::string bytes;
    std::string error;
    if (!draw(path, comparison, margins, bytes, error))
        throw AppError(error);
    WriteOutput(path, bytes);
}

void WriteMap(const std::string& path, const PathSettings& settings, const Stations& stations,
              const AnswerScope& scope, bool world) {
    const auto draw = reinterpret_cast<MapDraw>(entryPoint(loadModule().handle, kMapDrawSymbol));
    std::string bytes;
    std::string error;
    const std::string title = PathText(settings) + ", " + ScopeText(settings, scope);
    if (!draw(path, settings, stations, title, world, bytes, error))
        throw AppError(error);
    WriteOutput(path, bytes);
}

#else

// This build has no Qt (the window was left out), and so nothing to draw with.
void CheckHeatMapName(const std::string&) {
    throw AppError("This spotlane-cli was built without Qt and draws no pictures");
}

void WriteHeatMap(const std::string& path, const PathSettings&, const ScanTotals&, const PathGrid&,
                  const AnswerScope&, const MarginScale&, const PictureBands&) {
    CheckHeatMapName(path);
}

void WriteCompareMap(const std::string& path, const Comparison&, const MarginScale&) {
    CheckHeatMapName(path);
}

void WriteSeasonMap(const std::string& path, const PathSettings&, const RangeAnswer&,
                    const MarginScale&, const PictureBands&) {
    CheckHeatMapName(path);
}

void WriteMap(const std::string& path, const PathSettings&, const Stations&, const AnswerScope&,
              bool) {
    CheckHeatMapName(path);
}

#endif
