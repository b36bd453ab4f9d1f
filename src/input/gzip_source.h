#pragma once

#include <cstdint>

#include "input/compressed_input.h"
#include "input/compressed_source.h"
#include "input/split_inflate.h"

// The CSV inside a gzip file: one member after another (as pigz and the
// concatenation of gzip files make them), each inflated by ISA-L. Each
// member's header is checked (its own CRC too, when it carries one), and its
// CRC-32 and length against its trailer; anything after a member other than
// another member is damage. Every failure of the data throws "Compressed data
// is damaged" after the bytes inflated before it, data that ends before its
// member does "The compressed data ends early"; a read error of the file
// throws its own message. The CRC-32 checks can be left to the reader
// (leaveCrcChecksTo): each is then told where its member's data ends.
// verifiedEnd() counts the members whose CRC-32 and length were checked
// here, none while the CRC-32s are left to the reader.
//
// A split member that fails (an invalid code, a trailer that does not match)
// is inflated again by ISA-L alone, from its start, before the failure is
// reported: the helpers only ever speed ISA-L up, so an answer of theirs
// that ISA-L alone would not give is a fault of theirs, never damage. ISA-L
// passes over the bytes given already and goes on from there; its own
// failure, if it finds one, is the one reported.
class GzipSource final : public CompressedSource {
public:
    // Where the CRC-32 checks are left to the reader, a member of a file
    // that can be read at offsets is inflated by helper threads as well, as
    // `sharing` says (SplitInflate).
    explicit GzipSource(RewindableSource& file, std::size_t pieceSize = CompressedInput::kPieceSize,
                        SplitSharing sharing = {})
        : in_(file, pieceSize), deflate_(file, sharing) {}

    // Parts whose output a helper gave instead of ISA-L (SplitInflate::partsUsed).
    uint64_t partsUsed() const { return deflate_.partsUsed(); }

    bool leaveCrcChecksTo(CrcChecks* checks) override {
        crcChecks_ = checks;
        return true;
    }

private:
    enum class Stage { Header, Body, Trailer, End };

    std::size_t produce(void* data, std::size_t size) override;
    std::size_t produceFromStage(void* data, std::size_t size);
    // Inflates the member again with ISA-L alone, up to where it stood;
    // false where that cannot be.
    bool inflateAgainAlone();
    void readHeader();
    uint8_t headerByte();
    void checkTrailer();

    CompressedInput in_;
    SplitInflate deflate_;
    Stage stage_ = Stage::Header;
    uint32_t headerCrc_ = 0;
    uint64_t memberData_ = 0;        // where the member's deflate data starts
    uint64_t produced_ = 0;          // bytes of the data given so far
    CrcChecks* crcChecks_ = nullptr; // nullptr: checked here
};
