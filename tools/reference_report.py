"""What warbler-convert says on standard error after a conversion, for the Python reference:
the effects of the module that the conversion does not carry, and the warning when the song
data runs into the ROM header."""

# The report's lines, in its order.
NAMES = [
    "0xy arpeggio",
    "1xx portamento up",
    "2xx portamento down",
    "3xx/5xy tone portamento",
    "4xy/6xy vibrato",
    "7xy tremolo",
    "8xx/E8x panning",
    "9xx sample offset",
    "Axy/5xy/6xy volume slide with both x and y",
    "Bxx position jump",
    "Dxx break to a row other than 0",
    "E1x/E2x fine portamento",
    "E3x glissando",
    "E4x/E7x vibrato or tremolo waveform",
    "E5x finetune",
    "E6x pattern loop",
    "E9x retrigger",
    "ECx note cut",
    "EDx note delay",
    "EEx pattern delay",
    "EFx invert loop",
    "F00 speed 0",
    "Fxx tempo above 31",
    "notes below the lowest PSG tone (period above 1832)",
]
LOST = {name.split(" ")[0]: i for i, name in enumerate(NAMES)}
EXTENDED = {0x1: "E1x/E2x", 0x2: "E1x/E2x", 0x3: "E3x", 0x4: "E4x/E7x", 0x5: "E5x",
            0x6: "E6x", 0x7: "E4x/E7x", 0x8: "8xx/E8x", 0x9: "E9x", 0xC: "ECx", 0xD: "EDx",
            0xE: "EEx", 0xF: "EFx"}
PLAIN = {0x1: "1xx", 0x2: "2xx", 0x3: "3xx/5xy", 0x5: "3xx/5xy", 0x4: "4xy/6xy",
         0x6: "4xy/6xy", 0x7: "7xy", 0x8: "8xx/E8x", 0x9: "9xx", 0xB: "Bxx"}
HEADING = ("Not carried by the conversion (count, then the first places as "
           "position:pattern:row:channel):")


def cell_losses(period, effect, par):
    """The report entries one cell adds, by the first word of their names."""
    x, y = par >> 4, par & 0x0F
    out = []
    if effect == 0 and par:
        out.append("0xy")
    elif effect in PLAIN:
        out.append(PLAIN[effect])
    elif effect == 0xD and par:
        out.append("Dxx")
    elif effect == 0xE and x in EXTENDED:
        out.append(EXTENDED[x])
    elif effect == 0xF and par == 0:
        out.append("F00")
    elif effect == 0xF and par > 31:
        out.append("Fxx")
    if effect in (0x5, 0x6, 0xA) and x and y:
        out.append("Axy/5xy/6xy")
    if period > 1832:
        out.append("notes")
    return out


def loss_lines(mod, data):
    """The report over every pattern the song plays, once each, in song order; [] when the
    conversion loses nothing."""
    counts = [0] * len(NAMES)
    places = [[] for _ in NAMES]
    seen = set()
    for pos in range(min(mod["songLength"], 128)):
        pattern = mod["orderTable"][pos]
        if pattern in seen:
            continue
        seen.add(pattern)
        start = 1084 + 1024 * pattern
        raw = data[start:start + 1024]
        raw = raw + bytes(1024 - len(raw))
        for row in range(64):
            for channel in range(4):
                b = raw[row * 16 + channel * 4: row * 16 + channel * 4 + 4]
                for key in cell_losses((b[0] & 0x0F) * 256 + b[1], b[2] & 0x0F, b[3]):
                    i = LOST[key]
                    counts[i] += 1
                    if len(places[i]) < 3:
                        places[i].append("%d:%d:%d:%d" % (pos, pattern, row, channel))
    lines = ["  %-52s %5d  first at %s" % (NAMES[i], counts[i], " ".join(places[i]))
             for i in range(len(NAMES)) if counts[i]]
    return [HEADING] + lines if lines else []


def too_large_warning(mod, opts):
    """The warning when the song data runs past $7F80, or None. The data follows the player
    program, which is shorter without the VDP code and with the call in the interrupt
    handler, and longer with the Game Gear stereo code."""
    start = 0x0212
    if opts["vdpCode"] != 2:
        start -= 38
    if opts["playerCallMode"] != 0:
        start -= 3
    if opts["gameGearStereo"] != 0:
        start += 4
    size = 129 + 512 * (mod["highestPattern"] + 1)
    end = start + size
    if end <= 0x7F80:
        return None
    return ("Warning: the song data (%d bytes from $%04X) runs up to $%04X, past the ROM header "
            "at $7F80: it is %d bytes too long for the 32 KB bank." % (size, start, end,
                                                                        end - 0x7F80))
