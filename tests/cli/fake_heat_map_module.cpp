// Stand-ins for spotlane-cli's picture module, each wrong in one way that
// the loader must catch: an entry point missing, or another build's
// interface. Built only for the tests.

#include "cli/heat_map_module.h"

extern "C" const char* spotlane_heat_map_interface() {
#ifdef FAKE_OTHER_BUILD
    return "spotlane 0.9.0, heat-map interface 1";
#else
    static const std::string text = HeatMapInterface();
    return text.c_str();
#endif
}

#ifndef FAKE_WITHOUT_CHECK_NAME
extern "C" bool spotlane_heat_map_check_name(const std::string&, std::string&) {
    return true;
}
#endif

extern "C" bool spotlane_heat_map_draw(const std::string&, const PathSettings&, const ScanTotals&,
                                       const PathGrid&, const AnswerScope&, const MarginScale&,
                                       const PictureBands&, std::string& bytes, std::string&) {
    bytes = "drawn by a stand-in module\n";
    return true;
}
