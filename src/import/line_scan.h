#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte scans for the import's hot path. Sixteen bytes are compared at a time
// and four such masks form one 64-bit mask, so that a line's dozen commas are
// picked off in one or two runs of a loop rather than in many short ones, each
// with a hard-to-predict end.

inline constexpr std::size_t kNoOffset = SIZE_MAX;

// Finds the first `max` commas of [text, text + size) and stores their
// offsets in `offsets`; returns how many it found. Nothing beyond
// text + size is read; `size` must be below 65536.
inline std::size_t FindCommas(const char* text, std::size_t size, uint16_t* offsets,
                              std::size_t max) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == ',') {
            offsets[found++] = static_cast<uint16_t>(i);
            if (found == max)
                break;
        }
    }
    return found;
}

// What one pass over a line found, offsets from its start.
struct LineScan {
    std::size_t lineFeed = kNoOffset;       // the first line feed
    std::size_t carriageReturn = kNoOffset; // the first carriage return before it
    std::size_t commas = 0;                 // how many comma offsets were stored
};

#if defined(__SSE2__)

// Bit i set where text[i] == c, for the 64 bytes at `text`.
inline uint64_t ByteMask64(const char* text, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * k));
        mask |= static_cast<uint64_t>(
                    static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))))
                << (16 * k);
    }
    return mask;
}

// Scans [text, text + size) up to its first line feed, storing the offsets of
// the commas before it (the first `max` of them) and noting the first carriage
// return. Whole 64-byte chunks are read: the 63 bytes after text + size must
// be readable (their contents do not matter). `size` must be below 65536.
inline LineScan ScanLine(const char* text, std::size_t size, uint16_t* commas, std::size_t max) {
    LineScan scan;
    for (std::size_t at = 0; at < size; at += 64) {
        const uint64_t valid = size - at >= 64 ? ~uint64_t{0} : (uint64_t{1} << (size - at)) - 1;
        const uint64_t lf = ByteMask64(text + at, '\n') & valid;
        // Only what stands before the line feed belongs to the line.
        const uint64_t inLine = lf == 0 ? valid : (lf & -lf) - 1;
        const uint64_t cr = ByteMask64(text + at, '\r') & inLine;
        if (cr != 0 && scan.carriageReturn == kNoOffset)
            scan.carriageReturn = at + static_cast<unsigned>(__builtin_ctzll(cr));
        for (uint64_t mask = ByteMask64(text + at, ',') & inLine; mask != 0 && scan.commas < max;
             mask &= mask - 1)
            commas[scan.commas++] =
                static_cast<uint16_t>(at + static_cast<unsigned>(__builtin_ctzll(mask)));
        if (lf != 0) {
            scan.lineFeed = at + static_cast<unsigned>(__builtin_ctzll(lf));
            break;
        }
    }
    return scan;
}

#else

inline LineScan ScanLine(const char* text, std::size_t size, uint16_t* commas, std::size_t max) {
    LineScan scan;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == '\n') {
            scan.lineFeed = i;
            break;
        }
        if (text[i] == '\r' && scan.carriageReturn == kNoOffset)
            scan.carriageReturn = i;
        if (text[i] == ',' && scan.commas < max)
            commas[scan.commas++] = static_cast<uint16_t>(i);
    }
    return scan;
}

#endif
