/*
 * Chooses how an import file is read from its first bytes. OpenDecompressor peeks at the file and
 * has ContainerOf match the head against known signatures. A gzip or zip reader is then wrapped in
 * DecompressAhead, a format that is not read throws, and plain text gives nullptr.
 */
#include "input/decompressor.h"

#include "core/errors.h"
#include "input/decompress_ahead.h"
#include "input/gzip_source.h"
#include "input/zip_source.h"

CsvContainer ContainerOf(std::string_view head) {
    using namespace std::string_view_literals;
    if (head.starts_with("\x1f\x8b"sv))
        return CsvContainer::Gzip;
    // The whole head is compared, so a file of fewer than four bytes is never taken for a zip
    // archive, while two bytes are enough for gzip.
    if (head == "PK\3\4"sv || head == "PK\5\6"sv)
        return CsvContainer::Zip;
    if (head.size() == 4 && head.starts_with("BZh"sv) && head[3] >= '1' && head[3] <= '9')
        return CsvContainer::Bzip2;
    if (head == "\xfd\x37\x7a\x58"sv)
        return CsvContainer::Xz;
    if (head == "\x28\xb5\x2f\xfd"sv)
        return CsvContainer::Zstd;
    return CsvContainer::Plain;
}

std::string UnreadableFormatMessage(CsvContainer container) {
    // Whatever is neither bzip2 nor xz is called zstd, so only those three may be passed in.
    const char* name = container == CsvContainer::Bzip2 ? "bzip2"
                       : container == CsvContainer::Xz  ? "xz"
                                                        : "zstd";
    return std::string("The file is compressed with ") + name +
           ", which cannot be read: use the plain CSV, a gzip file or a zip archive";
}

std::unique_ptr<ByteSource> OpenDecompressor(FileSource& file) {
    const CsvContainer container = ContainerOf(file.peek());
    switch (container) {
    case CsvContainer::Gzip:
        return std::make_unique<DecompressAhead>(std::make_unique<GzipSource>(file));
    case CsvContainer::Zip:
        return std::make_unique<DecompressAhead>(std::make_unique<ZipSource>(file));
    case CsvContainer::Bzip2:
    case CsvContainer::Xz:
    case CsvContainer::Zstd:
        throw AppError(UnreadableFormatMessage(container));
    case CsvContainer::Plain:
        break;
    }
    return nullptr;
}
