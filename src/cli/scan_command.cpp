#include <cstdio>

#include "cli/commands.h"
#include "cli/standard_output.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "core/convert.h"
#include "core/settings.h"
#include "path/scan.h"

namespace {

void commitLocatorOption(PathSettings& s, Station station, const std::optional<std::string>& text,
                         char sep) {
    if (!text)
        return;
    if (CommitLocator(s, station, *text, sep).valid)
        return;
    const std::string line = "spotlane-cli: warning: " +
                             TerminalText("'" + ShortInput(*text) + "' is not a valid locator") +
                             "; the scan uses the coordinates it left\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void ScanCommand(const std::string& dir, const ScanOptions& o) {
    const char sep = UserDecimalSeparator();
    PathSettings s = StartupSettings(sep);
    commitLocatorOption(s, Station::One, o.loc1, sep);
    commitLocatorOption(s, Station::Two, o.loc2, sep);
    if (o.km1)
        CommitRadius(s, Station::One, *o.km1, sep);
    if (o.km2)
        CommitRadius(s, Station::Two, *o.km2, sep);
    if (o.power)
        CommitPower(s, *o.power, sep);
    if (o.thresh)
        CommitThreshold(s, *o.thresh);
    if (o.daylo)
        CommitDayLo(s, *o.daylo);
    if (o.dayhi)
        CommitDayHi(s, *o.dayhi);

    PathGrid grid;
    SpotRecord record{};
    std::string report;
    {
        TerminalProgress progress("scanning");
        report = RunScan(dir, s, grid, record, progress);
    }
    if (o.toStdout)
        WriteStandardOutput(report);
}
