#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Rows gathered column by column into ClickHouse's Native format, which the
// server takes into a table with less work than the same rows one by one:
// each column's values lie together, each in the very bytes RowBinary gives
// it (numbers little-endian in their width, strings as LEB128 length and
// bytes), after the column's name and type.
class NativeBlock {
public:
    struct Column {
        std::string name;
        std::string type;  // as the table names it, for the block's header
        std::size_t width; // bytes of a value; 0 for a string
    };

    explicit NativeBlock(std::vector<Column> columns);

    // Appends a RowBinary row of the columns, in their order.
    void addRow(std::string_view row);
    std::size_t rows() const { return rows_; }
    // Appends the block to `out` and starts the next one empty.
    void moveTo(std::string& out);

private:
    std::vector<Column> columns_;
    std::vector<std::string> values_; // each column's values so far
    std::size_t rows_ = 0;
};

// A string as both formats write it: its length (LEB128), then its bytes.
void AppendBinaryString(std::string& out, std::string_view text);
