#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "input/byte_source.h"

// What a file's first bytes (up to FileSource::kPeekSize) show it to be:
// 1f 8b a gzip file, "PK\3\4" a zip archive, as is "PK\5\6", the end record
// that an archive without members is; "BZh" and a block size digit bzip2,
// fd "7zX" xz, 28 b5 2f fd zstd; anything else is the CSV itself.
enum class CsvContainer { Plain, Gzip, Zip, Bzip2, Xz, Zstd };
CsvContainer ContainerOf(std::string_view head);

// The message for a file in a compression format the import does not read
// (bzip2, xz, zstd): it names the format, and those that are read.
std::string UnreadableFormatMessage(CsvContainer container);

// The reader of the CSV inside `file` as its first bytes show it: a
// GzipSource or ZipSource inflating on a thread of its own (DecompressAhead),
// or nullptr for plain text, which is read from `file` itself. A format that
// is not read throws UnreadableFormatMessage before anything is inflated, so
// that the import can refuse it before it creates the record file. Only looks
// (FileSource::peek).
std::unique_ptr<ByteSource> OpenDecompressor(FileSource& file);
