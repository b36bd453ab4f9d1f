#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Finds the first `max` commas of [text, text + size) and stores their
// offsets in `offsets`; returns how many it found. Nothing beyond
// text + size is read; `size` must be below 65536.
//
// Sixteen bytes are compared at a time and four such masks form one 64-bit
// mask, so that a line's dozen commas are picked off in one or two runs of a
// loop rather than in many short ones with a hard-to-predict end each.
inline std::size_t FindCommas(const char* text, std::size_t size, uint16_t* offsets,
                              std::size_t max) {
    std::size_t found = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const auto maskAt = [text, comma](std::size_t at) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        return static_cast<uint64_t>(
            static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, comma))));
    };
    for (; i + 64 <= size; i += 64) {
        uint64_t mask =
            maskAt(i) | maskAt(i + 16) << 16 | maskAt(i + 32) << 32 | maskAt(i + 48) << 48;
        for (; mask != 0; mask &= mask - 1) {
            offsets[found++] =
                static_cast<uint16_t>(i + static_cast<unsigned>(__builtin_ctzll(mask)));
            if (found == max)
                return found;
        }
    }
    for (; i + 16 <= size; i += 16) {
        for (uint64_t mask = maskAt(i); mask != 0; mask &= mask - 1) {
            offsets[found++] =
                static_cast<uint16_t>(i + static_cast<unsigned>(__builtin_ctzll(mask)));
            if (found == max)
                return found;
        }
    }
#endif
    for (; i < size; ++i) {
        if (text[i] == ',') {
            offsets[found++] = static_cast<uint16_t>(i);
            if (found == max)
                return found;
        }
    }
    return found;
}
