/*
 * Tracks the PSG's registers by decoding write bytes one at a time, and turns the tracked values
 * back into writes. Which register a data byte reaches depends on the latch byte before it, so
 * bytes must be applied in stream order.
 */
#include "core/psg_registers.h"

namespace warbler {

namespace {

constexpr std::uint8_t latchBit = 0x80;
constexpr std::uint8_t attenuationBit = 0x10; // in a latch: the register is an attenuation

} // namespace

void applyPsgWrite(PsgRegisters &registers, std::uint8_t byte) {
    if ((byte & latchBit) != 0)
        registers.latched = static_cast<std::uint8_t>(byte >> 4 & 0x07);
    const std::size_t channel = registers.latched >> 1;
    const bool attenuation = (registers.latched & 1) != 0;
    if (attenuation) {
        registers.attenuation[channel] = byte & 0x0F;
    } else if (channel == 3) {
        registers.noiseControl = byte & 0x07;
        registers.noiseControlWritten = true;
    } else if ((byte & latchBit) != 0) {
        std::uint16_t &divider = registers.toneDivider[channel];
        divider = static_cast<std::uint16_t>((divider & 0x3F0) | (byte & 0x0F));
    } else {
        std::uint16_t &divider = registers.toneDivider[channel];
        // From a divider of 0, 0x8E gives 0x00E and then 0x0F gives 0x0FE = 254.
        divider = static_cast<std::uint16_t>((divider & 0x00F) | (byte & 0x3F) << 4);
    }
}

void applyPsgWrites(PsgRegisters &registers, const PsgWrites &writes) {
    for (std::uint8_t byte : writes)
        applyPsgWrite(registers, byte);
}

PsgWrites restoringWrites(const PsgRegisters &registers) {
    PsgWrites writes;
    for (std::size_t k = 0; k < registers.toneDivider.size(); ++k) {
        const auto latch = static_cast<std::uint8_t>(latchBit | k << 5);
        const std::uint16_t divider = registers.toneDivider[k];
        writes.push_back(static_cast<std::uint8_t>(latch | (divider & 0x0F)));
        // Bit 7 is clear, so this reaches the divider just latched; it has to precede the
        // attenuation's latch.
        writes.push_back(static_cast<std::uint8_t>(divider >> 4 & 0x3F));
        writes.push_back(
            static_cast<std::uint8_t>(latch | attenuationBit | registers.attenuation[k]));
    }
    // Left out when no write set it, since the initial 0 is also a valid control value.
    if (registers.noiseControlWritten)
        writes.push_back(static_cast<std::uint8_t>(0xE0 | registers.noiseControl));
    writes.push_back(static_cast<std::uint8_t>(0xF0 | registers.attenuation[3]));
    return writes;
}

} // namespace warbler
