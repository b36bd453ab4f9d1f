#include "import/decompressor.h"

#include "import/decompress_ahead.h"
#include "import/gzip_source.h"
#include "import/zip_source.h"

CsvContainer ContainerOf(std::string_view head) {
    if (head.starts_with("\x1f\x8b"))
        return CsvContainer::Gzip;
    if (head == std::string_view("PK\3\4", 4) || head == std::string_view("PK\5\6", 4))
        return CsvContainer::Zip;
    return CsvContainer::Plain;
}

std::unique_ptr<ByteSource> OpenDecompressor(FileSource& file) {
    switch (ContainerOf(file.peek())) {
    case CsvContainer::Gzip:
        return std::make_unique<DecompressAhead>(std::make_unique<GzipSource>(file));
    case CsvContainer::Zip:
        return std::make_unique<DecompressAhead>(std::make_unique<ZipSource>(file));
    case CsvContainer::Plain:
        break;
    }
    return nullptr;
}
