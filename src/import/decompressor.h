#pragma once

#include <memory>

#include "import/byte_source.h"

// The reader of the CSV inside `file` when its first bytes show a container:
// 1f 8b a gzip file (GzipSource), "PK\3\4" a zip archive (ZipSource), as does
// "PK\5\6", the end record that an archive without members is. nullptr for
// anything else: the file is the CSV itself. Only looks (FileSource::peek).
std::unique_ptr<ByteSource> OpenDecompressor(FileSource& file);
