#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Short fields of a line are read and compared a whole word at a time: the
// bytes after a line's tail may be read (LineSplit::kReadableAfterTail).

// The 8 bytes at `p` as a word, the first byte lowest.
inline uint64_t Load8(const char* p) {
    uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The low `bytes` bytes of a word (bytes 0 to 8).
inline uint64_t LowBytes(std::size_t bytes) {
    return bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * bytes)) - 1;
}
