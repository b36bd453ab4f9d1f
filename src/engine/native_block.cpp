/*
 * Regroups RowBinary rows into Native blocks. addRow cuts a row into values and appends each to
 * its column's buffer; moveTo writes the counts, then each column's name, type and buffer, and
 * leaves the object ready for the next block.
 */
#include "engine/native_block.h"

#include <utility>

namespace {

void appendLeb128(std::string& out, uint64_t n) {
    do {
        const auto low = static_cast<char>(n & 0x7F);
        n >>= 7;
        // The high bit says that more bytes follow: 300 becomes AC 02. Zero still takes one byte,
        // hence the do-while.
        out += static_cast<char>(low | (n != 0 ? 0x80 : 0));
    } while (n != 0);
}

// The bytes of a LEB128 length and the string after it, from `at` in `row`.
std::size_t stringSize(std::string_view row, std::size_t at) {
    uint64_t length = 0;
    std::size_t i = at;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<uint8_t>(row[i++]);
        length |= uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0)
            break;
    }
    // Counts the length bytes too, so addRow copies the string with its prefix: a 6-byte locator
    // gives 7.
    return i - at + static_cast<std::size_t>(length);
}

} // namespace

void AppendBinaryString(std::string& out, std::string_view text) {
    appendLeb128(out, text.size());
    out.append(text);
}

NativeBlock::NativeBlock(std::vector<Column> columns)
    : columns_(std::move(columns)), values_(columns_.size()) {}

void NativeBlock::addRow(std::string_view row) {
    std::size_t at = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const std::size_t width = columns_[c].width;
        const std::size_t size = width != 0 ? width : stringSize(row, at);
        values_[c].append(row.substr(at, size));
        at += size;
    }
    ++rows_;
}

void NativeBlock::moveTo(std::string& out) {
    appendLeb128(out, columns_.size());
    appendLeb128(out, rows_);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        AppendBinaryString(out, columns_[c].name);
        AppendBinaryString(out, columns_[c].type);
        out += values_[c];
        values_[c].clear();
    }
    rows_ = 0;
}
