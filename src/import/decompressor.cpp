#include "import/decompressor.h"

#include "import/gzip_source.h"
#include "import/zip_source.h"

std::unique_ptr<ByteSource> OpenDecompressor(FileSource& file) {
    const std::string_view head = file.peek();
    if (head.starts_with("\x1f\x8b"))
        return std::make_unique<GzipSource>(file);
    if (head == std::string_view("PK\3\4", 4) || head == std::string_view("PK\5\6", 4))
        return std::make_unique<ZipSource>(file);
    return nullptr;
}
