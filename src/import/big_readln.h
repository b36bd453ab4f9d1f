#pragma once

#include <string>

// Reads a large text file line by line through one 16384-byte block buffer.
// Only a line feed ends a line; carriage returns vanish wherever they stand.
class BigReadln {
public:
    static constexpr int kBlockSize = 16384;

    void big_open(const std::string& path); // the file must exist
    void big_read_line();                   // next line into big_line
    bool big_eof() const;
    void big_close();

    std::string big_line; // the current line, without its line end
};
