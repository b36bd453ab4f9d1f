#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "cli/clickhouse_server.h"
#include "cli/commands.h"
#include "cli/standard_output.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "cli/working_paths.h"
#include "core/year_month.h"
#include "engine/clickhouse_load.h"
#include "import/archive_shape.h"
#include "import/big_readln.h"
#include "input/decompressor.h"

namespace {

// The months the inputs loaded so far hold, each as its last input left
// it, and what was left out.
struct LoadTally {
    struct Stored {
        int64_t spots = 0;
        std::string input;    // the input that loaded it
        std::string replaced; // the earlier input of the call whose month it replaced
    };
    std::map<int, Stored> stored;
    std::map<int, int64_t> leftOut; // months under 1% of their input
    int64_t undated = 0;

    void add(const LoadSummary& s, const std::string& input) {
        for (const LoadedMonth& m : s.months) {
            if (!m.stored) {
                leftOut[m.month] += m.spots;
                continue;
            }
            const auto earlier = stored.find(m.month);
            stored[m.month] = {m.spots, input,
                               earlier == stored.end() ? "" : earlier->second.input};
        }
        undated += s.undated;
    }

    std::string text(const ClickHouseTable& table) const {
        std::string out;
        char line[160];
        for (const auto& [month, m] : stored) {
            std::snprintf(line, sizeof line, "%04d-%02d %12" PRId64 " spots loaded into %s",
                          month / 100, month % 100, m.spots, table.name().c_str());
            out += line;
            if (!m.replaced.empty())
                out += " (replaces " + TerminalText(m.replaced) + ")";
            out += "\n";
        }
        for (const auto& [month, spots] : leftOut) {
            std::snprintf(line, sizeof line,
                          "%04d-%02d %12" PRId64
                          " spots not loaded: under 1%% of their archive's spots\n",
                          month / 100, month % 100, spots);
            out += line;
        }
        if (undated > 0) {
            std::snprintf(line, sizeof line,
                          "%" PRId64 " lines not loaded: no time from 1970 to 2105\n", undated);
            out += line;
        }
        return out;
    }
};

using TableColumns = std::function<const std::vector<NativeBlock::Column>&()>;

LoadSummary loadOne(const ClickHouseServer& server, const ClickHouseTable& table,
                    const TableColumns& columns, const std::string& path) {
    BigReadln reader;
    if (path == "-")
        reader.big_open_stdin();
    else
        reader.big_open(path);
    FileSource file(reader.big_file());
    const std::unique_ptr<ByteSource> decompressor = OpenDecompressor(file);
    HeadTap csv(decompressor ? *decompressor : static_cast<ByteSource&>(file));
    RefuseUnlessArchive(csv, path);
    const std::vector<NativeBlock::Column>& tableColumns = columns();
    TerminalProgress progress("loading");
    try {
        return LoadArchive(server, table, tableColumns, csv, progress);
    } catch (const AppError&) {
        // A line garbled by damaged data reports the damage.
        csv.verifyRest();
        throw;
    }
}

} // namespace

void LoadCommand(const std::string& dir, const std::string& url, const ClickHouseOptions& o,
                 const std::vector<std::string>& archives) {
    const ClickHouseServer server = ServerOf(url, o);
    const ClickHouseTable table = TableOf(o);
    // The table is made (where it is new) and checked once an input has
    // shown that it is an archive: a web page saved in its place creates
    // nothing on the server.
    std::optional<std::vector<NativeBlock::Column>> prepared;
    const TableColumns columns = [&]() -> const std::vector<NativeBlock::Column>& {
        if (!prepared)
            prepared = PrepareLoadTable(server, table);
        return *prepared;
    };
    LoadTally tally;
    try {
        for (const std::string& archive : archives)
            tally.add(loadOne(server, table, columns, PathInDir(dir, archive)),
                      archive == "-" ? "standard input" : archive);
    } catch (const AppError&) {
        // What the earlier inputs loaded stays, and is told.
        WriteStandardOutput(tally.text(table));
        throw;
    }
    WriteStandardOutput(tally.text(table));
}
