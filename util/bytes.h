// Explicit byte order: values built byte by byte from a buffer and an offset.
#pragma once

#include <cstddef>
#include <cstdint>

namespace warbler {

// Bytes 0x12 0x34 read as 0x1234. The caller makes sure that offset + 1 is still inside the
// buffer.
inline std::uint16_t readBe16(const std::uint8_t *bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

inline std::uint16_t readLe16(const std::uint8_t *bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline std::uint32_t readLe32(const std::uint8_t *bytes, std::size_t offset) {
    // Each byte is widened before its shift: as a promoted int, a top byte of 0x80 or more shifted
    // by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

inline void writeLe16(std::uint8_t *bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void writeLe32(std::uint8_t *bytes, std::size_t offset, std::uint32_t value) {
    // The cast keeps the low eight bits of each shift, so 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace warbler
