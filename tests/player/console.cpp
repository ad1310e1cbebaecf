/*
 * Emulates the console by running libz80ex one instruction at a time and answering its memory and
 * port callbacks from a Console. powerOn creates the CPU and must come before runFrame, which
 * offers a pending interrupt, notes the program counter and then steps, until the frame's T-states
 * are used up. The callbacks log PSG and stereo writes into the Console, while noteProgramCounter
 * times the call chosen with measureCall. Time advances in c.tStates after a step, so callbacks
 * add the T-states already spent in the running instruction.
 */
#include "console.h"

#include <algorithm>
#include <utility>

#include <z80ex/z80ex.h>

namespace warbler::emu {

namespace {

constexpr std::size_t bankBytes = 0x4000;
constexpr std::uint16_t ramStart = 0xC000;
// The three bytes after this address, $FFFD to $FFFF, choose the banks of slots 0 to 2.
constexpr std::uint16_t mapperControl = 0xFFFC;
constexpr std::uint8_t vdpFrameInterrupt = 0x80;    // status bit 7
constexpr std::uint8_t frameInterruptEnable = 0x20; // register 1 bit 5
constexpr std::uint8_t gameGearStereoPort = 0x06;

std::uint64_t tStatesPerFrame(const Console &c) {
    return tStatesPerFrame(c.video);
}

// The V counter of the 192-line display. A frame here begins with the frame interrupt, as
// line 192 ($C0) begins. The counter runs up to $DA (NTSC) or $F2 (PAL), jumps back to $D5
// or $BA and runs on to $FF, so that it shows as many values as the frame has lines.
std::uint8_t vCounter(const Console &c) {
    const std::uint64_t lines = linesPerFrame(c.video);
    const std::uint64_t now = c.tStates + static_cast<std::uint64_t>(z80ex_op_tstate(c.cpu));
    const std::uint64_t line = ((now % tStatesPerFrame(c)) / tStatesPerLine + 192) % lines;
    const std::uint64_t lastBeforeJump = c.video == VideoSystem::ntsc ? 0xDA : 0xF2;
    const std::uint64_t value = line <= lastBeforeJump ? line : line - lines + 0x100;
    return static_cast<std::uint8_t>(value);
}

Console &of(void *user) {
    return *static_cast<Console *>(user);
}

Z80EX_BYTE readMemory(Z80EX_CONTEXT *, Z80EX_WORD address, int, void *user) {
    const Console &c = of(user);
    if (address >= ramStart)
        return c.ram[address & 0x1FFF];
    // The first 1 KB is always bank 0, so the interrupt vectors survive any paging.
    const std::size_t bank = address < 0x0400 ? 0 : c.slotBank[address / bankBytes];
    const std::size_t banks = (c.rom.size() + bankBytes - 1) / bankBytes;
    if (banks == 0)
        return 0xFF;
    // Bank numbers wrap at the ROM's size: in a 32 KB ROM, bank 2 reads as bank 0. A last bank
    // that is only partly filled reads $FF beyond the data.
    const std::size_t offset = (bank % banks) * bankBytes + address % bankBytes;
    return offset < c.rom.size() ? c.rom[offset] : 0xFF;
}

void writeMemory(Z80EX_CONTEXT *, Z80EX_WORD address, Z80EX_BYTE value, void *user) {
    Console &c = of(user);
    if (address < ramStart)
        return; // ROM
    // The 8 KB of RAM appear twice, so $E000 is $C000 again. Mapper registers lie in the mirror
    // and are stored in RAM as well: a write to $FFFE changes ram[0x1FFE] and slotBank[1].
    c.ram[address & 0x1FFF] = value;
    c.ramWritten[address & 0x1FFF] = true;
    if (address > mapperControl)
        c.slotBank[address - mapperControl - 1] = value;
}

// The ports decode A7, A6 and A0 only.
Z80EX_BYTE readPort(Z80EX_CONTEXT *, Z80EX_WORD port, void *user) {
    Console &c = of(user);
    const std::uint8_t low = port & 0xFF;
    // The mask folds mirrored ports together: $7E becomes $40, $BF becomes $81 and $DC becomes
    // $C0.
    switch (low & 0xC1) {
    case 0x40:
        return vCounter(c);
    case 0x41:
        return 0; // the H counter, latched by a light gun: nothing here reads it
    case 0x81: {  // VDP status: reading it acknowledges the interrupt
        const std::uint8_t status = c.vdpStatus;
        c.vdpStatus = 0;
        // Reading the status also drops a half-finished control write, so the next byte counts as
        // a first one.
        c.vdpLatchFull = false;
        return status;
    }
    case 0xC0:
        return c.joypad;
    default:
        return 0xFF;
    }
}

void writePort(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *user) {
    Console &c = of(user);
    const std::uint8_t low = port & 0xFF;
    // Tested before the mask, which would turn $06 into $00 and lose it. The PSG write count
    // places the stereo write between its neighbours.
    if (low == gameGearStereoPort) {
        c.stereoWrites.push_back({c.frame, c.psgWriteCount, value});
        return;
    }
    switch (low & 0xC1) {
    case 0x40:
    case 0x41:
        c.psgFrames.back().push_back(value);
        c.psgWriteTimes.push_back(c.tStates + static_cast<std::uint64_t>(z80ex_op_tstate(c.cpu)));
        ++c.psgWriteCount;
        break;
    case 0x81:
        if (!c.vdpLatchFull) {
            c.vdpLatch = value;
            c.vdpLatchFull = true;
            break;
        }
        c.vdpLatchFull = false;
        // The second byte names the register: $60 followed by $81 stores $60 in register 1. Other
        // commands are ignored.
        if ((value & 0xC0) == 0x80)
            c.vdpRegister[value & 0x0F] = c.vdpLatch;
        break;
    default:
        break;
    }
}

// In interrupt mode 1 the Z80 ignores this byte; in mode 0 it would be rst $38, which leads to the
// same handler.
Z80EX_BYTE interruptVector(Z80EX_CONTEXT *, void *) {
    return 0xFF;
}

bool interruptLine(const Console &c) {
    return (c.vdpStatus & vdpFrameInterrupt) != 0 && (c.vdpRegister[1] & frameInterruptEnable) != 0;
}

// The registers the replay routine may not change.
std::array<std::uint16_t, 6> otherRegisters(Z80EX_CONTEXT *cpu) {
    return {z80ex_get_reg(cpu, regIX),  z80ex_get_reg(cpu, regIY),  z80ex_get_reg(cpu, regAF_),
            z80ex_get_reg(cpu, regBC_), z80ex_get_reg(cpu, regDE_), z80ex_get_reg(cpu, regHL_)};
}

// Runs before each step, so the program counter is that of the instruction about to be fetched. A
// call is 3 bytes long, so reaching callAddress + 3 means it has returned, and the time includes
// both the call and its ret.
void noteProgramCounter(Console &c) {
    if (c.timing.callAddress == 0 && c.watchedAddress == 0)
        return;
    const std::uint16_t pc = z80ex_get_reg(c.cpu, regPC);
    if (c.watchedAddress != 0 && pc == c.watchedAddress)
        c.watchedTimes.push_back(c.tStates);
    if (c.timing.callAddress == 0)
        return;
    if (!c.timingRunning && pc == c.timing.callAddress) {
        c.timingRunning = true;
        c.timingStart = c.tStates;
        c.othersAtCall = otherRegisters(c.cpu);
        c.pathsRun = 0;
    } else if (c.timingRunning && !c.pathOf.empty() && c.pathOf[pc] != 0) {
        c.pathsRun |= 1u << (c.pathOf[pc] - 1);
    } else if (c.timingRunning && pc == c.timing.callAddress + 3) {
        c.timingRunning = false;
        if (!c.pathOf.empty())
            c.calls.push_back({c.tStates - c.timingStart, c.pathsRun});
        // Only a longer call replaces the worst one, so the first of equals is kept; its number is
        // taken before the counter goes up.
        if (c.tStates - c.timingStart > c.timing.worstTStates) {
            c.timing.worstTStates = c.tStates - c.timingStart;
            c.timing.worstCall = c.timing.calls;
        }
        ++c.timing.calls;
        if (otherRegisters(c.cpu) != c.othersAtCall)
            c.timing.othersChanged = true;
    }
}

} // namespace

std::uint64_t linesPerFrame(VideoSystem video) {
    return video == VideoSystem::ntsc ? 262 : 313;
}

std::uint64_t tStatesPerFrame(VideoSystem video) {
    return linesPerFrame(video) * tStatesPerLine;
}

void recordCallPaths(Console &console, std::span<const std::uint16_t> paths) {
    // One entry for each Z80 address makes the lookup per instruction a plain index. Entries are k
    // + 1 because 0 means no path, and the limit of 32 matches the bits of pathsRun.
    console.pathOf.assign(0x10000, 0);
    for (std::size_t k = 0; k < paths.size() && k < 32; ++k)
        console.pathOf[paths[k]] = static_cast<std::uint8_t>(k + 1);
    console.calls.clear();
}

void watchAddress(Console &console, std::uint16_t address) {
    console.watchedAddress = address;
    console.watchedTimes.clear();
}

Console::~Console() {
    if (cpu != nullptr)
        z80ex_destroy(cpu);
}

void powerOn(Console &console, std::vector<std::uint8_t> rom, bool frameInterruptsOn) {
    console.rom = std::move(rom);
    // The callbacks keep the address of this Console, so it has to stay where it is while the CPU
    // exists. A second call reuses the CPU and resets it.
    if (console.cpu == nullptr)
        console.cpu = z80ex_create(readMemory, &console, writeMemory, &console, readPort, &console,
                                   writePort, &console, interruptVector, &console);
    z80ex_reset(console.cpu);
    if (frameInterruptsOn)
        console.vdpRegister[1] = 0x60;
}

void runFrame(Console &c) {
    // The end is reckoned from the frame number, not from the current time, so T-states run beyond
    // one frame shorten the next.
    const std::uint64_t end = (c.frame + 1) * tStatesPerFrame(c);
    while (c.tStates < end) {
        if (interruptLine(c)) {
            // Zero means the CPU did not accept the interrupt, for instance after di. The line
            // stays up and is offered again before the next instruction.
            if (const int taken = z80ex_int(c.cpu); taken > 0) {
                if (c.timingRunning)
                    c.timing.interrupted = true;
                c.tStates += static_cast<std::uint64_t>(taken);
                continue;
            }
        }
        noteProgramCounter(c);
        c.tStates += static_cast<std::uint64_t>(z80ex_step(c.cpu));
    }
    ++c.frame;
    c.psgFrames.emplace_back();
    c.vdpStatus |= vdpFrameInterrupt;
}

void measureCall(Console &console, std::uint16_t callAddress) {
    console.timing = CallTiming{callAddress};
    console.timingRunning = false;
}

std::uint16_t findPlayCall(const std::vector<std::uint8_t> &rom) {
    constexpr std::uint8_t call = 0xCD;
    // The interrupt handler: exx, ex af,af', in a,($BF), ld hl,nn, inc (hl), then the call.
    if (rom.size() > 0x42 && rom[0x40] == call)
        return 0x40;
    // Looks for $16 $01 (ld d, 1), a 3-byte call and a second call right after it, whose address
    // is i + 5. The search starts past the retn at $0066.
    for (std::size_t i = 0x68; i + 5 < rom.size() && i < 0x8000; ++i) {
        if (rom[i] == 0x16 && rom[i + 1] == 0x01 && rom[i + 2] == call && rom[i + 5] == call)
            return static_cast<std::uint16_t>(i + 5);
    }
    return 0;
}

} // namespace warbler::emu
