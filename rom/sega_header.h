// The Sega header of a Master System or Game Gear image, the 16 bytes at $7FF0: what an
// export Master System's BIOS checks before it starts a cartridge ("TMR SEGA", region 4,
// and the checksum over the size the header names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace warbler {

inline constexpr std::size_t segaHeaderAt = 0x7FF0;
inline constexpr std::size_t segaHeaderBytes = 16;
inline constexpr std::size_t segaChecksumAt = 0x7FFA;   // little-endian word
inline constexpr std::size_t segaRegionSizeAt = 0x7FFF; // region << 4 | size code

// The high nibble of the header's last byte.
enum class RomRegion : std::uint8_t {
    exportMasterSystem = 4,
    internationalGameGear = 7,
};

// The size code for an image of `bytes` bytes: $C 32 KB, $D 48 KB, $E 64 KB, $F 128 KB,
// $0 256 KB, $1 512 KB; empty for any other size (a smaller image has no header at $7FF0).
std::optional<std::uint8_t> romSizeCode(std::size_t bytes);

// The 16-bit sum, wrapping, of the first `bytes` bytes of `image` (which must hold them),
// the 16 header bytes left out.
std::uint16_t romChecksum(std::span<const std::uint8_t> image, std::size_t bytes);

enum class HeaderResult {
    completed,
    noHeader,    // no "TMR SEGA" at $7FF0
    unnamedSize, // the image's size is none the header can name
};

// Writes the checksum, the region and the size code into the header of `image`, when it has
// one and a size the header names; otherwise changes nothing.
HeaderResult completeSegaHeader(std::vector<std::uint8_t> &image, RomRegion region);

} // namespace warbler
