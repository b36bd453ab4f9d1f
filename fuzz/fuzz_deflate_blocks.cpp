// Any bytes as raw deflate data, to the block decoder that decodes parts of a
// stream ahead of ISA-L. Wherever it decodes the whole stream, from its start
// to its last block, ISA-L inflates it too, to the same bytes: the decoder is
// never more lenient than ISA-L. From each block boundary on, decoded without
// the output before and resolved with it, it gives the same bytes again.
// ISA-L, stopped there or a few bits later, says it stands between two
// blocks only at the boundary, and goes on to the same end either way.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fuzz_check.h"
#include "input/byte_source.h"
#include "input/compressed_input.h"
#include "input/deflate_blocks.h"
#include "input/deflate_stream.h"

namespace {

using deflate_blocks::BlockDecoder;
using deflate_blocks::BlockEnd;
using deflate_blocks::Symbols;

class BytesSource final : public RewindableSource {
public:
    BytesSource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t readSome(void* data, std::size_t size) override {
        const std::size_t n = std::min(size, size_ - offset_);
        std::memcpy(data, data_ + offset_, n);
        offset_ += n;
        return n;
    }
    bool rewind(uint64_t offset) override {
        offset_ = std::min<std::size_t>(static_cast<std::size_t>(offset), size_);
        return true;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Decodes from `bit` to the stream's last block; false where the decoder
// refuses.
bool DecodeToEnd(const std::vector<uint8_t>& padded, std::size_t size, uint64_t bit,
                 Symbols& symbols, std::vector<uint64_t>* starts, std::vector<std::size_t>* outAt,
                 std::size_t& lowest) {
    BlockDecoder decoder(padded.data(), size);
    for (int blocks = 0; blocks < 4096; ++blocks) {
        if (starts != nullptr) {
            starts->push_back(bit);
            outAt->push_back(symbols.size());
        }
        uint64_t end = 0;
        const BlockEnd result = decoder.decode(bit, symbols, &end);
        if (result == BlockEnd::Final) {
            lowest = decoder.lowestWindowIndex();
            return true;
        }
        if (result != BlockEnd::Ended)
            return false;
        bit = end;
    }
    return false;
}

std::string Resolve(const Symbols& symbols, const std::string& before) {
    deflate_blocks::SymbolBytes bytes;
    const std::size_t window = std::min(before.size(), deflate_blocks::kWindowSize);
    bytes.setWindow(reinterpret_cast<const uint8_t*>(before.data()) + before.size() - window,
                    window);
    std::string out(symbols.size(), '\0');
    bytes.resolve(symbols.data(), symbols.size(), reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

// What ISA-L gives up to its stop, or to the end.
std::string InflateWithIsal(DeflateStream& stream, CompressedInput& in) {
    std::string out;
    char buffer[1000];
    while (const std::size_t n = stream.inflate(in, buffer, sizeof buffer))
        out.append(buffer, n);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Eight bytes more, as a gzip trailer gives the last block: the decoder
    // reads that far ahead.
    const std::size_t length = size + 8;
    std::vector<uint8_t> padded(data, data + size);
    padded.resize(length + deflate_blocks::kPadding, 0);

    Symbols symbols;
    std::vector<uint64_t> starts;
    std::vector<std::size_t> outAt;
    std::size_t lowest = 0;
    if (!DecodeToEnd(padded, length, 0, symbols, &starts, &outAt, lowest))
        return 0;
    deflate_blocks::SymbolBytes none;
    none.setWindow(nullptr, 0);
    if (!none.knows(lowest))
        return 0; // refers to bytes before the stream: ISA-L's to judge
    const std::string text = Resolve(symbols, "");

    {
        BytesSource source(padded.data(), length);
        CompressedInput in(source, 512);
        DeflateStream stream;
        stream.reset(false);
        std::string isal;
        bool refused = false; // by ISA-L, after the block decoder took it
        try {
            isal = InflateWithIsal(stream, in);
        } catch (const AppError&) {
            refused = true;
        }
        FUZZ_CHECK(!refused);
        FUZZ_CHECK(stream.ended());
        FUZZ_CHECK(isal == text);
    }

    for (std::size_t k = 1; k < starts.size() && k < 24; ++k) {
        const std::string before = text.substr(0, outAt[k]);
        Symbols part;
        std::size_t partLowest = 0;
        FUZZ_CHECK(DecodeToEnd(padded, length, starts[k], part, nullptr, nullptr, partLowest));
        deflate_blocks::SymbolBytes window;
        const std::size_t windowSize = std::min(before.size(), deflate_blocks::kWindowSize);
        window.setWindow(reinterpret_cast<const uint8_t*>(before.data()) + before.size() -
                             windowSize,
                         windowSize);
        FUZZ_CHECK(window.knows(partLowest));
        FUZZ_CHECK(before + Resolve(part, before) == text);

        // Stopped at the boundary, and a few bits into the block after it.
        const uint64_t next = k + 1 < starts.size() ? starts[k + 1] : starts[k] + 1;
        for (const uint64_t stop : {starts[k], starts[k] + 1 + k % 13}) {
            if (stop >= next)
                continue;
            BytesSource source(padded.data(), length);
            CompressedInput in(source, 512);
            DeflateStream stream;
            stream.reset(false);
            stream.stopAt(stop);
            const std::string upTo = InflateWithIsal(stream, in);
            FUZZ_CHECK(stream.stopped());
            FUZZ_CHECK(before.starts_with(upTo) || stop != starts[k]);
            FUZZ_CHECK(text.starts_with(upTo));
            if (stream.atBlockStart()) {
                // Never where no block starts. (Where one does, ISA-L may not
                // tell, holding a whole short block's header unread: that
                // part is then inflated by ISA-L.)
                FUZZ_CHECK(stop == starts[k]);
                FUZZ_CHECK(upTo == before);
                FUZZ_CHECK(stream.position(in) == stop);
            }
            stream.goOn(in);
            FUZZ_CHECK(upTo + InflateWithIsal(stream, in) == text);
        }
    }
    return 0;
}
