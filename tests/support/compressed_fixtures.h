#pragma once

// Hand-made gzip and zip data for the compressed readers' tests, and a source
// that hands it over in pieces of any size, failing where a test says.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include "core/errors.h"
#include "input/byte_source.h"

// `bytes` in pieces of at most `piece` bytes. A read at `failAt` or beyond
// fails with "I/O error 5" (as EIO does), and so does a read at an offset of
// bytes from `failAt` on; without `rewindable` it is a pipe. Reads at offsets
// see `offsetBytes` instead where it is set: the helpers of a split inflater
// then decode what the stream is not, as a fault of theirs would.
class MemorySource final : public RewindableSource {
public:
    explicit MemorySource(std::string bytes, std::size_t piece = SIZE_MAX)
        : bytes_(std::move(bytes)), piece_(piece) {}

    std::size_t failAt = SIZE_MAX;
    bool rewindable = true;
    std::string offsetBytes;

    std::size_t readSome(void* data, std::size_t size) override {
        if (offset_ >= failAt)
            throw AppError("I/O error 5");
        const std::size_t n = std::min({size, piece_, bytes_.size() - offset_, failAt - offset_});
        std::memcpy(data, bytes_.data() + offset_, n);
        offset_ += n;
        return n;
    }
    bool rewind(uint64_t offset) override {
        if (!rewindable)
            return false;
        offset_ = static_cast<std::size_t>(offset);
        return true;
    }
    std::unique_ptr<OffsetReader> offsetReader() override {
        if (!rewindable)
            return nullptr;
        return std::make_unique<Reader>(offsetBytes.empty() ? bytes_ : offsetBytes, failAt);
    }

private:
    // The bytes read at offsets, failing from `failAt` on as reads do.
    class Reader final : public OffsetReader {
    public:
        Reader(std::string_view bytes, std::size_t failAt) : bytes_(bytes), failAt_(failAt) {}
        std::size_t readAt(uint64_t offset, void* data, std::size_t size) override {
            const std::size_t from = std::min<std::size_t>(offset, bytes_.size());
            const std::size_t n = std::min(size, bytes_.size() - from);
            if (from + n > failAt_)
                throw AppError("I/O error 5");
            std::memcpy(data, bytes_.data() + from, n);
            return n;
        }

    private:
        std::string_view bytes_;
        std::size_t failAt_;
    };

    std::string bytes_;
    std::size_t piece_;
    std::size_t offset_ = 0;
};

// What a reader gives in reads of `size` bytes, and the message that ended
// it ("" at the end of the data).
struct ReadResult {
    std::string text;
    std::string error;
    uint64_t verified = 0; // the reader's verifiedEnd at the end or failure
};
inline ReadResult ReadAll(ByteSource& reader, std::size_t size) {
    ReadResult result;
    std::string buffer(size, '\0');
    try {
        while (const std::size_t n = reader.readSome(buffer.data(), size))
            result.text.append(buffer.data(), n);
    } catch (const AppError& e) {
        result.error = e.message();
    }
    result.verified = reader.verifiedEnd();
    return result;
}

inline uint32_t Crc32(std::string_view text, uint32_t crc = 0) {
    return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Raw deflate data of `text`. With `final` false the data ends in a sync
// flush: byte-aligned, not the stream's end, so that copies of it can follow.
inline std::string Deflate(std::string_view text, bool final = true) {
    isal_zstream stream;
    isal_deflate_init(&stream);
    std::string out(text.size() + text.size() / 8 + 1024, '\0');
    stream.next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uint32_t>(text.size());
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = static_cast<uint32_t>(out.size());
    stream.end_of_stream = final ? 1 : 0;
    stream.flush = final ? NO_FLUSH : SYNC_FLUSH;
    if (isal_deflate(&stream) != COMP_OK || stream.avail_in != 0)
        throw std::runtime_error("deflate failed");
    out.resize(out.size() - stream.avail_out);
    return out;
}

// Made by zlib, as the published archives are: gzip with `windowBits` 31,
// raw deflate with -15. A lower `memLevel` makes shorter blocks.
inline std::string Zlib(std::string_view text, int level, int strategy, int windowBits,
                        int memLevel = 8) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, strategy) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.resize(z.total_out);
    return out;
}

inline std::string Le16(uint32_t v) {
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}
inline std::string Le32(uint32_t v) {
    return Le16(v & 0xffff) + Le16(v >> 16);
}
inline std::string Le64(uint64_t v) {
    return Le32(static_cast<uint32_t>(v)) + Le32(static_cast<uint32_t>(v >> 32));
}

// A gzip member of `text`; `fields` come between the fixed header (with
// `flags`) and the data, as the flags announce them.
inline std::string GzipMember(std::string_view text, uint8_t flags = 0,
                              const std::string& fields = "") {
    std::string member = std::string("\x1f\x8b\x08", 3) + static_cast<char>(flags) +
                         std::string("\0\0\0\0\0\x03", 6) + fields + Deflate(text);
    return member + Le32(Crc32(text)) + Le32(static_cast<uint32_t>(text.size()));
}

// Lines like an archive's, different from one another: `count` of them,
// starting with number `first`.
inline std::string ArchiveLines(int count, int first = 0) {
    std::string text;
    uint32_t x = static_cast<uint32_t>(first) * 2654435761u + 1;
    for (int i = first; i < first + count; ++i) {
        x = x * 1664525u + 1013904223u;
        text += std::to_string(i) + ",1583024400,K" + std::to_string(x % 9973) + ",FN42ab,-" +
                std::to_string(x % 31) + ",14.0971,DL" + std::to_string(x % 997) + ",JO62," +
                std::to_string(x % 40) + ",0,6000,300,14,2.2.2,0\n";
    }
    return text;
}

// Lines like an archive's, long enough for dozens of deflate blocks.
inline const std::string& LongText() {
    static const std::string text = ArchiveLines(20000);
    return text;
}

// Zip pieces. A member as its local header gives it, method 8 (deflated) or
// 0 (stored); `flags` 8 announces a data descriptor after the data.
struct ZipMember {
    std::string name;
    std::string text;
    uint16_t method = 8;
    uint16_t flags = 0;
};

inline std::string ZipData(const ZipMember& m) {
    return m.method == 8 ? Deflate(m.text) : m.text;
}

// The local header; with a descriptor its CRC and sizes are 0, as a
// streaming writer leaves them.
inline std::string ZipLocalHeader(const ZipMember& m, const std::string& extra = "") {
    const bool later = (m.flags & 8) != 0;
    const std::string data = ZipData(m);
    return Le32(0x04034b50) + Le16(20) + Le16(m.flags) + Le16(m.method) + Le32(0) +
           Le32(later ? 0 : Crc32(m.text)) + Le32(later ? 0 : static_cast<uint32_t>(data.size())) +
           Le32(later ? 0 : static_cast<uint32_t>(m.text.size())) +
           Le16(static_cast<uint32_t>(m.name.size())) + Le16(static_cast<uint32_t>(extra.size())) +
           m.name + extra;
}

// The data descriptor: with or without its signature, sizes of 32 or 64 bits.
inline std::string ZipDescriptor(const ZipMember& m, bool signature, bool wide) {
    const std::string data = ZipData(m);
    const std::string sizes = wide ? Le64(data.size()) + Le64(m.text.size())
                                   : Le32(static_cast<uint32_t>(data.size())) +
                                         Le32(static_cast<uint32_t>(m.text.size()));
    return (signature ? Le32(0x08074b50) : "") + Le32(Crc32(m.text)) + sizes;
}

// The start of a central directory: all the reader may see after the members.
inline std::string ZipCentral() {
    return Le32(0x02014b50) + std::string(42, '\0');
}
