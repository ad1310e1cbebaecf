/*
 * Fills in the checksum, region and size of a Sega header that the assembled image already
 * carries. completeSegaHeader makes its checks before it writes, so a refused image stays
 * unchanged.
 */
#include "rom/sega_header.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "util/bytes.h"

namespace warbler {

namespace {

constexpr std::string_view headerMark = "TMR SEGA";

struct SizeCode {
    std::size_t bytes;
    std::uint8_t code;
};

constexpr std::array<SizeCode, 6> sizeCodes{{
    {32 * 1024, 0xC},
    {48 * 1024, 0xD},
    {64 * 1024, 0xE},
    {128 * 1024, 0xF},
    {256 * 1024, 0x0},
    {512 * 1024, 0x1},
}};

} // namespace

std::optional<std::uint8_t> romSizeCode(std::size_t bytes) {
    for (const SizeCode &s : sizeCodes)
        if (s.bytes == bytes)
            return s.code;
    return std::nullopt;
}

std::uint16_t romChecksum(std::span<const std::uint8_t> image, std::size_t bytes) {
    unsigned sum = 0;
    // Skipping the header keeps the stored checksum out of its own sum, so completing an image
    // twice gives the same result.
    for (std::size_t i = 0; i < bytes; ++i)
        if (i < segaHeaderAt || i >= segaHeaderAt + segaHeaderBytes)
            sum += image[i];
    return static_cast<std::uint16_t>(sum);
}

HeaderResult completeSegaHeader(std::vector<std::uint8_t> &image, RomRegion region) {
    // The size is tested first so that the comparison cannot read past a short image.
    if (image.size() < segaHeaderAt + segaHeaderBytes ||
        !std::equal(headerMark.begin(), headerMark.end(), image.begin() + segaHeaderAt))
        return HeaderResult::noHeader;
    const std::optional<std::uint8_t> size = romSizeCode(image.size());
    if (!size)
        return HeaderResult::unnamedSize;
    writeLe16(image.data(), segaChecksumAt, romChecksum(image, image.size()));
    // Region 4 with a 32 KB image gives 4 << 4 | $C = $4C.
    image[segaRegionSizeAt] = static_cast<std::uint8_t>(static_cast<unsigned>(region) << 4 | *size);
    return HeaderResult::completed;
}

} // namespace warbler
