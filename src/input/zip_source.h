#pragma once

#include <cstdint>
#include <string>

#include "input/compressed_input.h"
#include "input/compressed_source.h"
#include "input/deflate_stream.h"

// The CSV inside a zip archive, read from the local headers front to back
// (a pipe has no central directory to jump to): the first member whose name
// ends in ".csv" (any case), else the first member, which a seekable file
// goes back to. The member is deflated (inflated by ISA-L) or stored; zip64
// sizes and members with a data descriptor (streamed archives; its sizes of
// either width) are read.
// Its CRC-32 and sizes are checked at its end; nothing after it is read.
// An encrypted member, another method, no member at all, or (through a pipe)
// no ".csv" member after a first one of another name throws "Unsupported zip
// archive"; damaged data "Compressed data is damaged", and cut data "The
// compressed data ends early", after the bytes inflated before it. The member
// counts as verified (verifiedEnd) once its end has been checked.
class ZipSource final : public CompressedSource {
public:
    explicit ZipSource(RewindableSource& file, std::size_t pieceSize = CompressedInput::kPieceSize)
        : in_(file, pieceSize) {}

private:
    struct Member {
        uint64_t offset = 0; // of its local header
        uint16_t flags = 0;
        uint16_t method = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        bool zip64 = false; // sizes in a zip64 field: its descriptor, 64-bit ones as a rule
        uint64_t dataStart = 0;
        std::string name;
    };
    enum class Stage { Find, Deflated, Stored, Check, End };

    std::size_t produce(void* data, std::size_t size) override;
    // Reads a local header if one comes next.
    bool nextMember(Member& member);
    void readZip64Sizes(Member& member, uint16_t extraLength);
    void findMember();
    void skipMember(const Member& member);
    // Checks the member that just ended against its header or descriptor.
    void checkEnd(const Member& member, uint32_t crc, uint64_t size);
    std::size_t readStored(void* data, std::size_t size);

    CompressedInput in_;
    DeflateStream deflate_;
    Member member_;
    Stage stage_ = Stage::Find;
    uint64_t storedLeft_ = 0;
    uint32_t storedCrc_ = 0;
};
