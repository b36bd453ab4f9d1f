// spotlane-cli's side of the heat-map module: found beside the program (the
// build tree) or where it is installed, loaded at the first picture asked
// for, and kept until the program ends.

#include <dlfcn.h>
#include <filesystem>

#include "cli/heat_map_module.h"
#include "cli/range_outputs.h"
#include "cli/scan_outputs.h"
#include "core/errors.h"

#ifdef SPOTLANE_HEATMAP_FROM_BIN

namespace {

struct HeatMapModule {
    HeatMapCheckName checkName = nullptr;
    HeatMapDraw draw = nullptr;
    SeasonMapDraw seasonMap = nullptr;
};

void* openModule() {
    std::error_code failed;
    const std::filesystem::path bin =
        std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
    for (const std::filesystem::path& dir : {bin, bin / SPOTLANE_HEATMAP_FROM_BIN}) {
        if (void* module = dlopen((dir / kHeatMapModuleFile).c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
    }
    throw AppError(std::string("The picture module could not be loaded: ") + dlerror());
}

const HeatMapModule& loadModule() {
    static const HeatMapModule module = [] {
        void* handle = openModule();
        HeatMapModule found;
        found.checkName =
            reinterpret_cast<HeatMapCheckName>(dlsym(handle, kHeatMapCheckNameSymbol));
        found.draw = reinterpret_cast<HeatMapDraw>(dlsym(handle, kHeatMapDrawSymbol));
        found.seasonMap = reinterpret_cast<SeasonMapDraw>(dlsym(handle, kSeasonMapDrawSymbol));
        if (found.checkName == nullptr || found.draw == nullptr || found.seasonMap == nullptr)
            throw AppError(std::string("The picture module could not be loaded: ") + dlerror());
        return found;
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
                  const PathGrid& grid) {
    std::string bytes;
    std::string error;
    if (!loadModule().draw(path, settings, totals, grid, bytes, error))
        throw AppError(error);
    WriteOutput(path, bytes);
}

void WriteSeasonMap(const std::string& path, const PathSettings& settings,
                    const RangeAnswer& answer) {
    std::string bytes;
    std::string error;
    if (!loadModule().seasonMap(path, settings, answer, bytes, error))
        throw AppError(error);
    WriteOutput(path, bytes);
}

#else

// This build has no Qt (the window was left out), and so nothing to draw with.
void CheckHeatMapName(const std::string&) {
    throw AppError("This spotlane-cli was built without Qt and draws no pictures");
}

void WriteHeatMap(const std::string& path, const PathSettings&, const ScanTotals&,
                  const PathGrid&) {
    CheckHeatMapName(path);
}

void WriteSeasonMap(const std::string& path, const PathSettings&, const RangeAnswer&) {
    CheckHeatMapName(path);
}

#endif
