// The import of any byte string that starts like a gzip file or a zip
// archive. What the decompressor gives, read in the import's chunks, is the
// text the import converts: the records and the record buffer are those of
// the plain import of that text. Where the decompressor fails, the import
// fails with the same message ("Compressed data is damaged", "The compressed
// data ends early", "Unsupported zip archive"), even where a line of the text
// failed first, with the records of the text's whole lines; of damaged data
// only those of the whole lines in the members that passed their checks.
// Undamaged text whose first line is not of the archive's shape is refused
// before the record file is created.
// Read in pieces of a few bytes, the decompressor gives the same text and
// failure; only how far it gets into damaged data before it stops may differ
// (ISA-L checks a small output space more closely), never what it gives. So
// does a gzip file read without a thread ahead, its CRC-32s checked by the
// source itself rather than by the reader, and one split into parts of a few
// bytes, each decoded by a helper wherever a block starts in it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "fuzz_check.h"
#include "fuzz_work_dir.h"
#include "import/archive_shape.h"
#include "import/csv_import.h"
#include "input/decompress_ahead.h"
#include "input/decompressor.h"
#include "input/gzip_source.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    // Fresh files rather than emptied ones: ext4 writes an emptied file back
    // to disk when it is closed, which would make every run wait for the disk.
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Decompressed {
    bool compressed = false;
    std::string text;
    std::string error;
    uint64_t verified = 0; // the decompressor's verifiedEnd at the end
};

// Everything `decompressor` gives into `out`, in pieces of `pieceSize` bytes,
// or of 1 to 13 bytes by turns when it is 0.
void readAll(ByteSource& decompressor, std::size_t pieceSize, Decompressed& out) {
    out.compressed = true;
    const std::size_t bufferSize = pieceSize == 0 ? 13 : pieceSize;
    const auto piece = std::make_unique_for_overwrite<char[]>(bufferSize);
    try {
        for (std::size_t n = pieceSize == 0 ? 1 : pieceSize;;
             n = pieceSize == 0 ? n % bufferSize + 1 : pieceSize) {
            const std::size_t got = decompressor.readSome(piece.get(), n);
            if (got == 0)
                break;
            FUZZ_CHECK(got <= n);
            out.text.append(piece.get(), got);
        }
    } catch (const AppError& e) {
        out.error = e.message();
    }
    out.verified = decompressor.verifiedEnd();
    FUZZ_CHECK(out.verified <= out.text.size());
    FUZZ_CHECK(!out.error.empty() || out.verified == out.text.size());
}

// The file as the import's decompressor gives it, in pieces as readAll.
Decompressed decompress(const std::filesystem::path& path, std::size_t pieceSize) {
    Decompressed out;
    FileHandle file = FileHandle::open(path.string(), O_RDONLY);
    FileSource source(file);
    if (const std::unique_ptr<ByteSource> decompressor = OpenDecompressor(source))
        readAll(*decompressor, pieceSize, out);
    return out;
}

// A gzip file read on this thread alone, the source checking its CRC-32s
// itself, where the import leaves them to its reader.
Decompressed decompressGzipHere(const std::filesystem::path& path) {
    Decompressed out;
    FileHandle file = FileHandle::open(path.string(), O_RDONLY);
    FileSource source(file);
    GzipSource gzip(source);
    readAll(gzip, DecompressAhead::kPieceSize, out);
    return out;
}

// A gzip file read as the import reads it, in parts of `partSize` bytes
// that helpers decode wherever they can.
Decompressed decompressGzipSplit(const std::filesystem::path& path, std::size_t partSize) {
    Decompressed out;
    FileHandle file = FileHandle::open(path.string(), O_RDONLY);
    FileSource source(file);
    DecompressAhead ahead(std::make_unique<GzipSource>(source, CompressedInput::kPieceSize,
                                                       SplitSharing{partSize, 2, true}));
    readAll(ahead, DecompressAhead::kPieceSize, out);
    return out;
}

struct Imported {
    std::string records;
    std::string error;
    SpotRecord buffer{};  // the record buffer afterwards
    bool refused = false; // as no spot archive (IsNotAnArchive)
};

Imported importFile(const std::filesystem::path& path) {
    Imported out;
    std::filesystem::remove(FuzzWorkDir() / kSpotFileName);
    BigReadln reader;
    NullProgress progress;
    try {
        RunImport(path.string(), FuzzWorkDir(), out.buffer, reader, progress);
    } catch (const AppError& e) {
        out.error = e.message();
        out.refused = IsNotAnArchive(e);
    }
    out.records = readFile(FuzzWorkDir() / kSpotFileName);
    return out;
}

// The plain conversion of `path`, whatever its first bytes.
Imported convertPlain(const std::filesystem::path& path) {
    Imported out;
    const std::filesystem::path recordPath = FuzzWorkDir() / "plain.dat";
    std::filesystem::remove(recordPath);
    NullProgress progress;
    {
        FileHandle file = FileHandle::open(path.string(), O_RDONLY);
        FileSource source(file);
        SpotFileWriter writer = SpotFileWriter::create(recordPath.string());
        try {
            ConvertCsv(source, writer, out.buffer, progress);
            writer.close();
        } catch (const AppError& e) {
            out.error = e.message();
        }
    }
    out.records = readFile(recordPath);
    return out;
}

std::size_t wholeLines(std::string_view text) {
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = FuzzWorkDir() / "month.csv.gz";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    writeFile(path, bytes);
    const CsvContainer container = ContainerOf(bytes.substr(0, FileSource::kPeekSize));
    if (container == CsvContainer::Bzip2 || container == CsvContainer::Xz ||
        container == CsvContainer::Zstd) {
        // Refused before the record file is created.
        const Imported imported = importFile(path);
        FUZZ_CHECK(imported.error == UnreadableFormatMessage(container));
        FUZZ_CHECK(!std::filesystem::exists(FuzzWorkDir() / kSpotFileName));
        return 0;
    }
    const Decompressed d = decompress(path, kCsvChunkSize);
    if (!d.compressed)
        return 0; // plain text: fuzz_csv_import's ground
    FUZZ_CHECK(d.error.empty() || d.error == kCompressedDataDamaged ||
               d.error == kCompressedDataEndsEarly || d.error == kUnsupportedZip);
    const Decompressed pieces = decompress(path, 0);
    FUZZ_CHECK(pieces.error == d.error);
    if (d.error.empty())
        FUZZ_CHECK(pieces.text == d.text);
    else
        FUZZ_CHECK(d.text.starts_with(pieces.text) || pieces.text.starts_with(d.text));
    if (container == CsvContainer::Gzip) {
        for (const Decompressed& other :
             {decompressGzipHere(path), decompressGzipSplit(path, 64 + size % 193)}) {
            FUZZ_CHECK(other.error == d.error);
            if (d.error.empty())
                FUZZ_CHECK(other.text == d.text);
            else
                FUZZ_CHECK(d.text.starts_with(other.text) || other.text.starts_with(d.text));
        }
    }

    const Imported imported = importFile(path);
    const std::filesystem::path textPath = FuzzWorkDir() / "text.csv";
    writeFile(textPath, d.text);
    const Imported plain = convertPlain(textPath);

    if (d.error.empty()) {
        FUZZ_CHECK(imported.refused == !StartsLikeAnArchive(d.text));
        if (imported.refused) {
            FUZZ_CHECK(!std::filesystem::exists(FuzzWorkDir() / kSpotFileName));
            return 0;
        }
        FUZZ_CHECK(imported.error == plain.error);
        FUZZ_CHECK(imported.records == plain.records);
        FUZZ_CHECK(std::memcmp(&imported.buffer, &plain.buffer, sizeof plain.buffer) == 0);
        return 0;
    }
    // The line the failure cut is not converted; of damaged data, only the
    // members verified before it count. A first line that the failure
    // garbled may have been refused before the record file was created.
    FUZZ_CHECK(imported.error == d.error);
    if (!std::filesystem::exists(FuzzWorkDir() / kSpotFileName))
        return 0;
    const std::string_view kept =
        d.error == kCompressedDataDamaged ? std::string_view(d.text).substr(0, d.verified) : d.text;
    const std::size_t expected =
        std::min(plain.records.size(), wholeLines(kept) * SPOT_RECORD_SIZE);
    FUZZ_CHECK(imported.records == plain.records.substr(0, expected));
    return 0;
}
