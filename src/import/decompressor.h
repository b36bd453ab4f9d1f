#pragma once

#include <memory>
#include <string_view>

#include "import/byte_source.h"

// What a file's first bytes (up to FileSource::kPeekSize) show it to be:
// 1f 8b a gzip file, "PK\3\4" a zip archive, as is "PK\5\6", the end record
// that an archive without members is; anything else is the CSV itself.
enum class CsvContainer { Plain, Gzip, Zip };
CsvContainer ContainerOf(std::string_view head);

// The reader of the CSV inside `file` as its first bytes show it: a
// GzipSource or ZipSource inflating on a thread of its own (DecompressAhead),
// or nullptr for plain text, which is read from `file` itself. Only looks
// (FileSource::peek).
std::unique_ptr<ByteSource> OpenDecompressor(FileSource& file);
