#include <gtest/gtest.h>

#include "input/compressed_input.h"
#include "input/zip_source.h"
#include "support/compressed_fixtures.h"

namespace {

constexpr std::size_t kPiece = CompressedInput::kPieceSize;

// The member with its sizes in the local header.
std::string Whole(const ZipMember& m) {
    return ZipLocalHeader(m) + ZipData(m);
}

// The member with a data descriptor after its data.
std::string Streamed(ZipMember m, bool signature, bool wide) {
    m.flags |= 8;
    return ZipLocalHeader(m) + ZipData(m) + ZipDescriptor(m, signature, wide);
}

// The member with both sizes in a zip64 field of its local header.
std::string Zip64(const ZipMember& m, uint64_t size, uint64_t compressedSize) {
    const std::string extra = Le16(1) + Le16(16) + Le64(size) + Le64(compressedSize);
    std::string header = ZipLocalHeader(m, extra);
    header.replace(18, 8, std::string(8, '\xff'));
    return header;
}

ReadResult ReadZip(MemorySource& file, std::size_t piece) {
    ZipSource zip(file, piece);
    return ReadAll(zip, 1 << 20);
}

} // namespace

TEST(ZipSourceTest, ReadsTheCsvMemberOfEveryLayout) {
    // Small: every layout is also read in pieces of one byte.
    const std::string text = ArchiveLines(400);
    const ZipMember csv{"month.csv", text};
    // Deflated, so that its compressed size is not its size.
    std::string readmeText;
    for (int i = 0; i < 50; ++i)
        readmeText += "Read me first.\n";
    const ZipMember readme{"README", readmeText};
    const ZipMember storedReadme{"README", readmeText, 0};
    std::string crcOff = Streamed(csv, true, false);
    crcOff[crcOff.size() - 12] ^= 0x55;
    std::string sizeOff = Streamed(csv, true, true);
    sizeOff[sizeOff.size() - 8] ^= 0x01;
    const std::string unsupported = kUnsupportedZip;
    const std::string damaged = kCompressedDataDamaged;
    const struct {
        const char* name;
        std::string archive;
        std::string text;
        std::string error;
        bool pipe = false;
    } cases[] = {
        {"sizes in the local header", Whole(csv) + ZipCentral(), text, ""},
        {"stored", Whole({"month.csv", text, 0}) + ZipCentral(), text, ""},
        {"descriptor of 32-bit sizes", Streamed(csv, true, false) + ZipCentral(), text, ""},
        // Go's and Java's streaming writers, for a member over 4 GiB.
        {"descriptor of 64-bit sizes, no zip64 field", Streamed(csv, true, true) + ZipCentral(),
         text, ""},
        {"descriptor of 64-bit sizes at the data's end", Streamed(csv, false, true), text, ""},
        {"descriptor of 32-bit sizes at the data's end", Streamed(csv, false, false), text, ""},
        {"zip64 sizes", Zip64(csv, text.size(), ZipData(csv).size()) + ZipData(csv) + ZipCentral(),
         text, ""},
        {"deflated README first", Whole(readme) + Whole(csv) + ZipCentral(), text, ""},
        {"stored README first", Whole(storedReadme) + Whole(csv) + ZipCentral(), text, ""},
        {"deflated README with a 32-bit descriptor first",
         Streamed(readme, true, false) + Whole(csv) + ZipCentral(), text, ""},
        {"deflated README with a 64-bit descriptor first",
         Streamed(readme, false, true) + Whole(csv) + ZipCentral(), text, ""},
        {"deflated README first, from a pipe", Whole(readme) + Whole(csv) + ZipCentral(), text, "",
         true},
        {"no .csv member: the first one", Whole(readme) + Whole(storedReadme) + ZipCentral(),
         readmeText, ""},
        {"no .csv member, from a pipe", Whole(readme) + ZipCentral(), "", unsupported, true},
        // A stored member's end cannot be found without its size.
        {"stored member with a descriptor first",
         Streamed(storedReadme, true, false) + Whole(csv) + ZipCentral(), "", unsupported},
        {"stored CSV with a descriptor", Streamed({"month.csv", text, 0}, true, false), "",
         unsupported},
        {"no member", Le32(0x06054b50) + std::string(18, '\0'), "", unsupported},
        {"descriptor with a wrong CRC", crcOff + ZipCentral(), text, damaged},
        {"descriptor with a wrong size", sizeOff + ZipCentral(), text, damaged},
        {"cut in the descriptor", Streamed(csv, true, false).substr(0, ZipData(csv).size() + 50),
         text, kCompressedDataEndsEarly},
    };
    for (const auto& c : cases)
        for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, kPiece}) {
            MemorySource file(c.archive);
            file.rewindable = !c.pipe;
            const ReadResult got = ReadZip(file, piece);
            EXPECT_EQ(got.error, c.error) << c.name << ", pieces of " << piece;
            EXPECT_TRUE(got.text == c.text) << c.name << ", pieces of " << piece;
            // The member stands verified once its end has been checked.
            EXPECT_EQ(got.verified, c.error.empty() ? c.text.size() : 0)
                << c.name << ", pieces of " << piece;
        }
}

// A month as published is a zip64 member of more than 4 GiB: sizes and
// length checks that hold only 32 bits fail there. The same megabyte line,
// deflated once and repeated, makes one cheaply.
TEST(ZipSourceTest, ReadsAZip64MemberOver4GiB) {
    std::string line = "1,1583024400,K1ABC,FN42ab,-21,14.0971,DL1XYZ,JO62,37,0,6000,300,14,";
    line.resize((std::size_t{1} << 20) - 1, 'x');
    line += '\n';
    constexpr int kLines = 4200;
    const std::string block = Deflate(line, false);
    std::string data;
    data.reserve(block.size() * kLines + 2);
    uint32_t crc = 0;
    for (int i = 0; i < kLines; ++i) {
        data += block;
        crc = Crc32(line, crc);
    }
    data += std::string("\x03\x00", 2); // the last block: empty
    const uint64_t size = uint64_t{kLines} * line.size();
    ASSERT_GT(size, uint64_t{1} << 32);
    std::string header = Zip64({"month.csv", ""}, size, data.size());
    header.replace(14, 4, Le32(crc));
    MemorySource file(header + data + ZipCentral());
    ZipSource zip(file);
    std::string buffer(line.size(), '\0');
    uint64_t total = 0;
    std::string error;
    try {
        while (const std::size_t n = zip.readSome(buffer.data(), buffer.size())) {
            if (total == 0) {
                EXPECT_TRUE(std::string_view(buffer.data(), n) == line.substr(0, n));
            }
            total += n;
        }
    } catch (const AppError& e) {
        error = e.message();
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(total, size);
}
