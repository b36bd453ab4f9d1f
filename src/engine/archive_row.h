#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One archive line as a row of the public archive's table, in ClickHouse's
// RowBinary format and the column order of kColumns (a load gathers the
// rows into blocks of columns, NativeBlock, which the server reads with less
// work). The line is read as the import reads it: fields end at a comma
// (field 15, the last, at the line's end), a field the line does not supply
// keeps the previous line's value, S/N and power keep their low 8 bits, the
// band its low 16, and the import's message for a field that is no integer.
// The table stores fields the import does not read; one whose value does not
// fit its column fails too.
class ArchiveRowConverter {
public:
    // The columns in the order rows are written, with their types.
    static constexpr std::array<std::pair<const char*, const char*>, 15> kColumns{{
        {"id", "UInt64"},
        {"time", "DateTime('UTC')"},
        {"rx_sign", "String"},
        {"rx_loc", "String"},
        {"snr", "Int8"},
        {"frequency", "UInt64"},
        {"tx_sign", "String"},
        {"tx_loc", "String"},
        {"power", "Int8"},
        {"drift", "Int8"},
        {"distance", "UInt16"},
        {"azimuth", "UInt16"},
        {"band", "Int16"},
        {"version", "String"},
        {"code", "Int8"},
    }};

    struct Row {
        std::optional<uint32_t> time; // none: undated (DatedSecond), as `add` dates
        std::string_view binary;      // the row; valid until the next call
    };

    // Converts line number `lineNumber` (for messages, 1-based), carriage
    // returns removed. Fails with "Line N: " and the import's message, or
    // "Line N: the <column> '<text>' does not fit <type>".
    Row convert(std::string_view line, int64_t lineNumber);

private:
    static constexpr std::size_t kFieldCount = kColumns.size();

    std::string_view lastField(std::size_t i) const;
    void remember(std::string_view line, const std::array<std::string_view, kFieldCount>& field,
                  std::size_t supplied);

    // The last line, and where its first lastSupplied_ fields stand in it.
    std::string lastLine_;
    std::array<std::size_t, kFieldCount> lastStart_{};
    std::array<std::size_t, kFieldCount> lastLength_{};
    std::size_t lastSupplied_ = 0;
    // Fields from lastSupplied_ on: their text as an earlier line gave it.
    std::array<std::string, kFieldCount> kept_;
    std::size_t everSupplied_ = 0; // fields any line has supplied so far
    std::string row_;
};

// The UTC month (YYYYMM) of a time in seconds since 1970.
int MonthOfTime(uint32_t seconds);
