#include "import/decompressor.h"

#include "import/decompress_ahead.h"
#include "import/gzip_source.h"
#include "import/zip_source.h"

std::unique_ptr<ByteSource> OpenDecompressor(FileSource& file) {
    const std::string_view head = file.peek();
    std::unique_ptr<ByteSource> decompressor;
    if (head.starts_with("\x1f\x8b"))
        decompressor = std::make_unique<GzipSource>(file);
    else if (head == std::string_view("PK\3\4", 4) || head == std::string_view("PK\5\6", 4))
        decompressor = std::make_unique<ZipSource>(file);
    if (!decompressor)
        return nullptr;
    return std::make_unique<DecompressAhead>(std::move(decompressor));
}
