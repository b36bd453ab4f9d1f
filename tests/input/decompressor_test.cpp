/*
 * Checks that ContainerOf picks the container from the leading bytes alone, with Plain as the
 * answer for empty, cut-short or near-miss signatures.
 */
#include <gtest/gtest.h>

#include "input/decompressor.h"

TEST(DecompressorTest, TellsTheFormatByTheFirstBytes) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the gzip head's closing zero byte, four bytes rather than three. A bzip2
    // level digit runs from 1 to 9, so BZh0 is Plain.
    const struct {
        std::string_view head;
        CsvContainer container;
    } cases[] = {
        {"\x1f\x8b\x08\x00"sv, CsvContainer::Gzip},
        {"PK\3\4"sv, CsvContainer::Zip},
        {"PK\5\6"sv, CsvContainer::Zip},
        {"PK\1\2"sv, CsvContainer::Plain},
        {"BZh9"sv, CsvContainer::Bzip2},
        {"BZh1"sv, CsvContainer::Bzip2},
        {"BZh0"sv, CsvContainer::Plain},
        {"BZh"sv, CsvContainer::Plain},
        {"\xfd\x37\x7a\x58"sv, CsvContainer::Xz},
        {"\x28\xb5\x2f\xfd"sv, CsvContainer::Zstd},
        {"1,15"sv, CsvContainer::Plain},
        {""sv, CsvContainer::Plain},
        {"\x1f"sv, CsvContainer::Plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContainerOf(c.head), c.container) << c.head;
}
