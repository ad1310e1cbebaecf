#!/usr/bin/env python3
"""A second, independent implementation of the module-to-assembly conversion, written apart
from the C++ engine so that the two can be compared byte for byte.

    reference_convert.py [-o FILE] [-c OPTIONS.CFG] [-q] MODULE
    reference_convert.py --self-test

It behaves like warbler-convert for these arguments: the same output file, statistics on
standard output, "warbler-convert: " messages on standard error and the same exit status.
The fuzzer imports it and calls run() directly.

Fractional steps are computed with an exact emulation of 80-bit extended arithmetic (64-bit
significand, round to nearest even after every operation, truncation to integer), so the
results do not depend on Python's 64-bit floats.
"""
import datetime
import os
import sys
from fractions import Fraction

VERSION = "V1.8"
CREDIT = " by the Warbler team"
PROG = "warbler-convert"

# ---------------------------------------------------------------------------------------------
# Extended arithmetic: values are Fractions that are always exactly representable with a
# 64-bit significand; every operation rounds its exact result back to that set.

SIGNIFICAND_BITS = 64


def round_ext(value):
    """Round an exact rational to the nearest 64-bit-significand binary value (ties to even)."""
    value = Fraction(value)
    if value == 0:
        return Fraction(0)
    negative = value < 0
    if negative:
        value = -value
    num, den = value.numerator, value.denominator
    # Choose the shift so that the scaled value lies in [2^63, 2^64).
    shift = SIGNIFICAND_BITS - (num.bit_length() - den.bit_length())
    while True:
        scaled_num = num << shift if shift >= 0 else num
        scaled_den = den if shift >= 0 else den << -shift
        mant, rem = divmod(scaled_num, scaled_den)
        if mant >= 1 << SIGNIFICAND_BITS:
            shift -= 1
        elif mant < 1 << (SIGNIFICAND_BITS - 1):
            shift += 1
        else:
            break
    twice = 2 * rem
    if twice > scaled_den or (twice == scaled_den and mant & 1):
        mant += 1
    result = Fraction(mant) / (Fraction(2) ** shift) if shift >= 0 else Fraction(mant * (1 << -shift))
    return -result if negative else result


def ext_div(a, b):
    return round_ext(Fraction(a) / Fraction(b))


def ext_mul(a, b):
    return round_ext(Fraction(a) * Fraction(b))


def ext_add(a, b):
    return round_ext(Fraction(a) + Fraction(b))


def trunc(value):
    value = Fraction(value)
    return int(value)  # int() of a Fraction truncates toward zero


# Fixed-point form of the same arithmetic for the loudness loop, which runs up to 2595 steps
# per sample: integers scaled by 2^FIX. Every value in that loop is a multiple of 2^-90 or
# coarser (the smallest step, C / 2595, has an exponent near -13), so the scale is exact.
FIX = 160


def round_fixed(v):
    """Round a non-negative fixed-point integer to a 64-bit significand (ties to even)."""
    length = v.bit_length()
    if length <= SIGNIFICAND_BITS:
        return v
    shift = length - SIGNIFICAND_BITS
    mant = v >> shift
    rem = v - (mant << shift)
    half = 1 << (shift - 1)
    if rem > half or (rem == half and mant & 1):
        mant += 1
    return mant << shift


def to_fixed(value):
    scaled = Fraction(value) * (1 << FIX)
    assert scaled.denominator == 1, "value not representable in the fixed-point scale"
    return scaled.numerator


LOUDNESS_C = round_ext(Fraction(5, 12))
_products_cache = {}


def _products(n):
    """|x| * q for |x| = 0..128, with q = C / n, each rounded, as fixed-point integers."""
    table = _products_cache.get(n)
    if table is None:
        q = to_fixed(ext_div(LOUDNESS_C, n))
        table = [round_fixed(m * q) for m in range(129)]
        _products_cache[n] = table
    return table


def measure_loudness(values):
    """values: signed bytes (-128..127) or raw bytes 0..255 (taken as signed)."""
    n = len(values)
    products = _products(n)
    total = 0
    for b in values:
        m = b if b < 128 else 256 - b
        if m < 0:
            m = -m
        total = round_fixed(total + products[m])
    loud = total >> FIX
    return 15 if loud > 15 else loud


# Tables of the other fractional steps, computed once with the extended emulation.

def _scale_volume(v):
    return min(255, trunc(ext_mul(ext_div(v, 64), 255)))


def _period_to_divider(period):
    x = 32 * period
    d = trunc(ext_div(125000, ext_div(Fraction(14318181, 2), x)))
    return max(1, min(1023, d))


def _note_volume(dv):
    return trunc(ext_mul(ext_div(dv, 15), 255))


def _level(sv, vol):
    return trunc(ext_mul(ext_div(ext_mul(ext_div(sv, 15), vol), 255), 15))


def _delta(m, t):
    return trunc(ext_mul(ext_div(ext_div(m * 255, 13), 5), t))


SCALE_VOLUME = [_scale_volume(v) for v in range(256)]
NOTE_VOLUME = [_note_volume(dv) for dv in range(16)]
LEVEL = [[_level(sv, vol) for vol in range(256)] for sv in range(16)]
DELTA = [[_delta(m, t) for t in range(31)] for m in range(16)]
_divider_cache = {}


def period_to_divider(period):
    d = _divider_cache.get(period)
    if d is None:
        d = _divider_cache[period] = _period_to_divider(period)
    return d


# ---------------------------------------------------------------------------------------------
# File names

def complete_file_name(text, default_ext):
    cut = max(text.rfind("\\"), text.rfind(":"), text.rfind("/")) + 1
    directory, rest = text[:cut], text[cut:]
    dot = rest.find(".")
    if dot < 0:
        name, ext = rest, ""
    else:
        name, ext = rest[:dot], rest[dot:]
    if ext == "":
        ext = default_ext
    return directory + name + ext, ext == default_ext and dot < 0


def input_file_name(text, default_ext):
    """The completed name, or the lower-case-extension twin when only that one exists."""
    name, added = complete_file_name(text, default_ext)
    if added and not readable(name):
        twin = name[: len(name) - len(default_ext)] + default_ext.lower()
        if readable(twin):
            return twin
    return name


def readable(name):
    if name == "" or len(name) > 255:
        return False
    try:
        with open(name, "rb"):
            pass
        return not os.path.isdir(name)
    except OSError:
        return False


# ---------------------------------------------------------------------------------------------
# Options

HEADER_V15 = b"[Warbler V1.5   CFG]"
HEADER_V16 = b"[Warbler V1.6   CFG]"
REFUSED_SECOND_LINE = "version from the Warbler project page; questions go to the Warbler team."


def default_options():
    return {
        "noiseType": [1] * 31,
        "sampleVolume": [255] * 31,
        "noiseChannelSource": [3] * 128,
        "noiseFrequencyMethod": [0] * 128,
        "vdpCode": 2,
        "playerCallMode": 0,
        "changeEqualVolumes": 1,
        "disableNoiseLongTones": 0,
        "gameGearStereo": 0,
        "stereoMask": [1] * 8,
    }


def load_options(name, options):
    """Returns None on success or (messages) on failure; options replaced only after the header."""
    if not readable(name):
        return ["Couldn't open config file:", name]
    with open(name, "rb") as f:
        data = f.read()
    error = len(data) < 255
    candidate = data[:20] + b" " * max(0, 20 - len(data))
    if candidate not in (HEADER_V15, HEADER_V16):
        return ["Config file is corrupt or made by a newer version of Warbler. Get the latest",
                REFUSED_SECOND_LINE]
    fresh = default_options()
    pos = 255
    fields = [("noiseType", 31), ("sampleVolume", 31), ("noiseChannelSource", 128),
              ("noiseFrequencyMethod", 128), ("vdpCode", 1), ("playerCallMode", 1),
              ("changeEqualVolumes", 1), ("disableNoiseLongTones", 1)]
    if candidate == HEADER_V16:
        fields += [("gameGearStereo", 1), ("stereoMask", 8)]
    for field, count in fields:
        chunk = data[pos:pos + count]
        if len(chunk) < count:
            error = True
        else:
            fresh[field] = list(chunk) if count > 1 else chunk[0]
        pos += count
    options.clear()
    options.update(fresh)
    if error:
        return ["There was an error while creating the config file."]
    return None


# ---------------------------------------------------------------------------------------------
# Module reader

ACCEPTED_TAGS = (b"M.K.", b"FLT4", b"M!K!", b"4CHN")


def load_module(name, options):
    """Returns (module dict, None) or (None, message lines)."""
    if not readable(name):
        return None, ["Couldn't open inputfile:", '"' + name + '"']
    with open(name, "rb") as f:
        data = f.read()
    size = len(data)
    if size < 1084:
        return None, ["Inputfile is corrupt."]
    mod = {"fileName": name, "songName": data[0:20], "tag": data[1080:1084]}
    song_length = data[950]
    restart = data[951]
    if restart > song_length + 1:
        restart = 127
    song_length = min(song_length, 128)
    if restart >= 128:
        restart = 127
    mod["songLength"] = song_length
    mod["restartPosition"] = restart
    order = [min(b, 127) for b in data[952:1080]] + [0]
    mod["orderTable"] = order
    highest = max(order[:128])
    mod["highestPattern"] = highest
    samples = []
    for i in range(31):
        base = 20 + 30 * i
        w = data[base + 22] * 256 + data[base + 23]
        samples.append({
            "defaultVolume": SCALE_VOLUME[data[base + 25]] // 16,
            "repeatOffset": data[base + 26] * 256 + data[base + 27],
            "length": 2 * w,
        })
    mod["samples"] = samples
    error = False
    pos = 1084 + 1024 * (highest + 1)
    volumes = []
    for s in samples:
        if s["length"] == 0:
            volumes.append(0)
            continue
        n = min(s["length"] - 1, 2595)
        chunk = data[pos:pos + n]
        if len(chunk) < n:
            error = True
            volumes.append(0)
        else:
            volumes.append(measure_loudness(chunk))
        pos += s["length"]
    if error:
        return None, ["Inputfile is corrupt."]
    if mod["tag"] not in ACCEPTED_TAGS:
        return None, ["Unknown or not supported MOD Tag.",
                      '("' + mod["tag"].decode("latin-1") + '")']
    options["sampleVolume"] = volumes
    return mod, None


# ---------------------------------------------------------------------------------------------
# Pattern conversion

def convert_pattern(p, raw, mod, opts, state):
    """raw: 1024 bytes. Returns (channelValue, level, rowSpeed) as 64x4, 64x4, 64 lists."""
    cells = [[raw[r * 16 + c * 4: r * 16 + c * 4 + 4] for c in range(4)] for r in range(64)]
    row_speed = []
    for r in range(64):
        brk = False
        for c in range(4):
            b = cells[r][c]
            eff, par = b[2] & 0x0F, b[3]
            if eff == 0x0D:
                brk = True
            elif eff == 0x0F and 1 <= par <= 31:
                state["runningSpeed"] = par
        row_speed.append(state["runningSpeed"] + (0x80 if brk else 0))

    n = min(opts["noiseChannelSource"][p], 3)
    method = opts["noiseFrequencyMethod"][p]
    if method > 2:
        method = 0
    sample_volume = [min(v, 15) for v in opts["sampleVolume"]]
    noise_type = opts["noiseType"]
    change_equal = opts["changeEqualVolumes"] != 0
    no_long = opts["disableNoiseLongTones"] != 0
    samples = mod["samples"]
    counts = state["effectCounts"]  # order: 5, 6, A, C, EA, EB

    value = [[0] * 4 for _ in range(64)]
    level_out = [[0] * 4 for _ in range(64)]
    for k in range(4):
        if k == 3:
            c = n
        elif k == n:
            c = 3
        else:
            c = k
        cur = 255
        ended = True
        divider = 0
        volume = 0
        for r in range(64):
            if k == 3 and no_long:
                ended = True
            if ended:
                cur = 255
            b0, b1, b2, b3 = cells[r][c]
            period = (b0 & 0x0F) * 256 + b1
            snum = (b0 & 0xF0) + (b2 >> 4)
            if snum > 31:
                snum = 0
            eff, par = b2 & 0x0F, b3
            if period != 0:
                if snum != 0:
                    cur = snum - 1
                divider = period_to_divider(period)
                if cur != 255:
                    volume = NOTE_VOLUME[samples[cur]["defaultVolume"]]
                    ended = samples[cur]["repeatOffset"] == 0
            if cur == 255:
                divider = 0
                volume = 0
                level = 0
            else:
                if eff == 0x0C:
                    volume = SCALE_VOLUME[par]
                    counts[3] += 1
                level = LEVEL[sample_volume[cur]][volume]
            if k < 3:
                value[r][k] = divider
            else:
                if method == 0:
                    v = 0 if divider < 200 else (1 if divider <= 600 else 2)
                elif method == 1:
                    v = 3
                    if value[r][2] == 0:
                        v = 0
                        level = 0
                else:
                    last = state["lastNoiseDivider"]
                    v = 2 if last < divider else (1 if last == divider else 0)
                if cur != 255 and noise_type[cur] != 0:
                    v |= 4
                value[r][3] = v
            level_out[r][k] = level
            if (period != 0 and change_equal and r > 0 and level_out[r - 1][k] == level
                    and value[r - 1][k] == divider):
                level_out[r][k] = level - 4 if level >= 4 else 0
            if eff in (0x0A, 0x05, 0x06):
                x, y = par >> 4, par & 0x0F
                if not (x and y):
                    t = (row_speed[r] & 0x1F) - 1
                    if y == 0:
                        volume += DELTA[x][t]
                    else:
                        volume -= DELTA[y][t]
                    volume = max(0, min(255, volume))
                    counts[{0x05: 0, 0x06: 1, 0x0A: 2}[eff]] += 1
            elif eff == 0x0E and (par >> 4) in (0x0A, 0x0B):
                y = par & 0x0F
                if par >> 4 == 0x0A:
                    volume = min(255, volume + 4 * y)
                    counts[4] += 1
                else:
                    volume = max(0, volume - 4 * y)
                    counts[5] += 1
            if k == 3 and period != 0:
                state["lastNoiseDivider"] = divider
    return value, level_out, row_speed


# ---------------------------------------------------------------------------------------------
# Assembly file

SEPARATOR = ";" + "=" * 77


def song_name_text(mod):
    return "".join(" " if b == 0 else chr(b) for b in mod["songName"])


def program_lines(mod, opts):
    L = []
    gg = opts["gameGearStereo"] != 0
    call_irq = opts["playerCallMode"] != 0
    vdp = opts["vdpCode"] == 2
    L += [SEPARATOR,
          '; Original MOD file: "' + mod["fileName"] + '"',
          '; Original MOD name: "' + song_name_text(mod) + '"',
          "; ASM file created by Warbler " + VERSION + CREDIT,
          SEPARATOR, "", "", ""]
    L += [SEPARATOR, "; Constants", SEPARATOR, "RAM_START    = $C000", "CONTROL_PORT = $DC"]
    if gg:
        L.append("GAME_GEAR_STEREO_SOUND_PORT = $06")
    L.append("")
    L += [SEPARATOR, "; TRILLO variables", SEPARATOR,
          "TRILLO_PATTERN_ADDRESS  = RAM_START     ;(word)",
          "TRILLO_SONG_START       = RAM_START + 2 ;(word)",
          "TRILLO_SONG_POSITION    = RAM_START + 4 ;(byte)",
          "TRILLO_PATTERN_POSITION = RAM_START + 5 ;(byte)",
          "TRILLO_CURRENT_SPEED    = RAM_START + 6 ;(byte)",
          "TRILLO_SPEED_COUNTER    = RAM_START + 7 ;(byte)",
          "TRILLO_SOUND_DISABLED   = RAM_START + 8 ;(byte)", ""]
    L += [SEPARATOR, "; Misc variables", SEPARATOR,
          "VBLANK_COUNTER          = RAM_START + 9  ;(byte)",
          "PREVIOUS_CONTROL_STATUS = RAM_START + 10 ;(byte)", "", "", ""]
    L += [SEPARATOR, "; Start code", SEPARATOR, ".org $0000", "  di", "  im 1",
          "  ld sp, $dff0", "  jr START", ""]
    L += [SEPARATOR, "; IRQ handler", SEPARATOR, ".org $0038", "  exx", "  ex af, af'",
          "  in a, ($BF)", "", "  ld hl, VBLANK_COUNTER", "  inc (HL)"]
    if call_irq:
        L += ["", "  call TRILLO_PLAY_NEXT_NOTE ; play next note"]
    L += ["", "  exx", "  ex af, af'", "  ei", "  reti", ""]
    L += [SEPARATOR, "; NMI handler", SEPARATOR, ".org $0066", "  retn", "", "", ""]
    L += ["START:", "  call SETUP_FRAMES"]
    if vdp:
        L.append("  call SET_VDP_REGS_TABLE")
    L.append("")
    if gg:
        mask = sum(1 << k for k in range(8) if opts["stereoMask"][k] != 0)
        L += ["; Set Game Gear stereo sound mask", "  ld a, " + str(mask),
              "  out (GAME_GEAR_STEREO_SOUND_PORT), a", ""]
    L += [SEPARATOR, "; Song start", SEPARATOR,
          "    ld hl, TRILLO_SONG",
          "  call TRILLO_INITIATE_NEW_SONG",
          "  ei",
          "SONG_LOOP:",
          "    ld d, 1                       ; wait one VBlank",
          "  call VWAIT"]
    if not call_irq:
        L += ["", "  call TRILLO_PLAY_NEXT_NOTE      ; play next note"]
    L += ["",
          "  in a, (CONTROL_PORT)            ; get control status",
          "  ld b, a                         ; save it to b",
          "  ld a, (PREVIOUS_CONTROL_STATUS) ; button already pressed before?",
          "  bit 4, a",
          "  jr Z, BUTTON_NOT_PRESSED_AGAIN  ; jump away if yes",
          "  ld a, b                         ; button now pressed?",
          "  bit 4, a",
          "  jr NZ, BUTTON_NOT_PRESSED_AGAIN ; jump away if not",
          "  call TRILLO_TOGGLE_SOUND        ; toggle sound on or off",
          "BUTTON_NOT_PRESSED_AGAIN:",
          "  ld a, b                         ; get control status from b",
          "  ld (PREVIOUS_CONTROL_STATUS), a ; save control status to previous",
          "                                  ; control status",
          "",
          "  jr SONG_LOOP"]
    L += [SEPARATOR, "; Program end", SEPARATOR, "", ".include TRILLO.INC", "", "", "",
          "VWAIT:", "  ld a, 0", "  ld (VBLANK_COUNTER), a", "VWAIT_LOOP:",
          "  ld a, (VBLANK_COUNTER)", "  cp d", "  ret Z", "  jr VWAIT_LOOP", "",
          "SETUP_FRAMES:", "  ld a, 0", "  ld ($FFFC), a", "  ld ($FFFD), a", "  ld a, 1",
          "  ld ($FFFE), a", "  ld a, 2", "  ld ($FFFF), a", "  ret"]
    if vdp:
        L += ["", "SET_VDP_REGS_TABLE:", "  ld hl, VDP_REGS_TABLE", "  ld b, $0f",
              "  ld c, $80", "VDP_REGS_LOOP:", "  ld a, (HL)", "  inc hl", "  out ($bf), a",
              "  ld a, c", "  inc c", "  out ($bf), a", "  dec b", "  jr NZ, VDP_REGS_LOOP",
              "  ret", "", "VDP_REGS_TABLE:",
              "   .db $06, $60, $FF, $FF, $FF, $FF, $00, $00, $00, $00, $FF, $00, $00, $00, "
              "$00, $00"]
    return L


def header_lines(mod, date):
    year, month, day = date
    return ["", ";--- SDSC ROM Header ---", ".org $7F80",
            '.text "' + song_name_text(mod) + '"', ".db 0", "", ".org $7FB0",
            '.text "Created with Warbler ' + VERSION + '"', ".db 0", "", ".org $7FE0",
            '.text "SDSC"', "", ".db $01", ".db $80",
            ".db $%d%d" % (day // 10, day % 10),
            ".db $%d%d" % (month // 10, month % 10),
            ".db $%d%d, $%d%d" % ((year % 100) // 10, year % 10, year // 1000,
                                  (year % 1000) // 100),
            ".dw 0", ".dw $7F80", ".dw $7FB0", "", '.text "TMR SEGA"',
            ".dw 0", ".dw 0", ".dw 0", ".dw 0", "", ".org $10000", ".end"]


def convert(mod, opts, date, module_data):
    """Returns (asm text as str in latin-1 characters, effect counts, read error flag)."""
    out = program_lines(mod, opts)
    out += ["", "TRILLO_SONG:"]
    order = mod["orderTable"]
    restart = mod["restartPosition"]
    order[mod["songLength"]] = 128 if restart == 127 else 128 + restart
    for i in range(16):
        out.append(".db " + ",".join(str(v) for v in order[8 * i:8 * i + 8]))
    out.append(".db " + str(order[128]))
    out.append("")
    state = {"runningSpeed": 6, "lastNoiseDivider": 512, "effectCounts": [0] * 6}
    read_error = False
    for p in range(mod["highestPattern"] + 1):
        out.append("; Pattern " + str(p) + ":")
        start = 1084 + 1024 * p
        raw = module_data[start:start + 1024]
        if len(raw) < 1024:
            read_error = True
            raw = raw + bytes(1024 - len(raw))
        value, level, speed = convert_pattern(p, raw, mod, opts, state)
        words = []
        for r in range(64):
            for k in range(3):
                d = value[r][k]
                words.append((d >> 4) * 256 + (d & 0x0F) * 16 + (15 - level[r][k]))
            words.append(speed[r] * 256 + value[r][3] * 16 + (15 - level[r][3]))
        for j in range(32):
            out.append(".dw " + ",".join(str(w) for w in words[8 * j:8 * j + 8]))
    out += header_lines(mod, date)
    text = "".join(line + "\r\n" for line in out)
    return text, state["effectCounts"], read_error


def statistics_lines(mod, counts):
    labels = ["Effect $5:  ", "Effect $6:  ", "Effect $A:  ", "Effect $C:  ",
              "Effect $EA: ", "Effect $EB: "]
    size = 129 + 512 * (mod["highestPattern"] + 1)
    return [labels[i] + str(counts[i]) for i in range(6)] + [
        "", "TRILLO song size: " + str(size) + " bytes (" + str(size // 1024) + "k)"]


# ---------------------------------------------------------------------------------------------
# The command

def default_output_name(module_name):
    cut = max(module_name.rfind("\\"), module_name.rfind(":"), module_name.rfind("/")) + 1
    dot = module_name.rfind(".", cut)
    stem = module_name if dot < 0 else module_name[:dot]
    return stem + ".ASM"


def header_date(env):
    epoch = env.get("SOURCE_DATE_EPOCH")
    if epoch is None:
        today = datetime.date.today()
        return today.year, today.month, today.day
    d = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    return d.year, d.month, d.day


def run(args, env=None):
    """Runs one conversion. Returns (exit status, stdout bytes, stderr bytes); writes the file."""
    env = os.environ if env is None else env
    out_lines, err_lines = [], []

    def result(status):
        enc = lambda lines: "".join(l + "\n" for l in lines).encode("latin-1")
        return status, enc(out_lines), enc([PROG + ": " + l for l in err_lines])

    output = options_name = module_arg = None
    quiet = False
    i = 0
    while i < len(args):
        a = args[i]
        if a in ("-o", "--output", "-c", "--options"):
            if a in ("-o", "--output"):
                output = args[i + 1]
            else:
                options_name = args[i + 1]
            i += 2
            continue
        if a in ("-q", "--quiet"):
            quiet = True
        else:
            module_arg = a
        i += 1
    date = header_date(env)
    opts = default_options()
    module_name = input_file_name(module_arg, ".MOD")
    mod, failure = load_module(module_name, opts)
    if failure:
        err_lines += [l for l in failure if l != ""]
        return result(3)
    if options_name is not None:
        failure = load_options(input_file_name(options_name, ".CFG"), opts)
        if failure:
            err_lines += failure
            return result(4)
    if output is None:
        out_name = default_output_name(module_name)
    else:
        out_name = complete_file_name(output, ".ASM")[0]
    if os.path.exists(out_name) and os.path.samefile(out_name, mod["fileName"]):
        err_lines += ["The output file would be the module file itself:", '"' + out_name + '"']
        return result(2)
    try:
        if len(out_name) > 255:  # never cut: such a name cannot be created
            raise OSError
        out_file = open(out_name, "wb")
    except OSError:
        err_lines += ["Couldn't open output file:", '"' + out_name + '"']
        return result(1)
    with open(mod["fileName"], "rb") as f:
        module_data = f.read()
    text, counts, read_error = convert(mod, opts, date, module_data)
    try:
        with out_file:
            out_file.write(text.encode("latin-1"))
    except OSError:
        read_error = True
    if read_error:
        # Statistics belong to a successful run only; the failure is the one message.
        err_lines.append("There was an error while creating the output file.")
        return result(1)
    if not quiet:
        out_lines += statistics_lines(mod, counts)
    return result(0)


# ---------------------------------------------------------------------------------------------
# Self-test: the emulated arithmetic against the integer forms and the stated rounding cases.

def self_test():
    failures = []

    def check(what, got, want):
        if got != want:
            failures.append("%s: got %r, want %r" % (what, got, want))

    for v in range(256):
        check("scaleVolume(%d)" % v, SCALE_VOLUME[v], min(255, 255 * v // 64))
    for period in range(1, 4096):
        check("divider(%d)" % period, period_to_divider(period),
              max(1, min(1023, period * 8000000 // 14318181)))
    for dv in range(16):
        check("volume(%d)" % dv, NOTE_VOLUME[dv], 17 * dv)
    for sv in range(16):
        for vol in range(256):
            check("level(%d,%d)" % (sv, vol), LEVEL[sv][vol], sv * vol // 255)
    for m in range(16):
        for t in range(31):
            want = 51 * m * t // 13
            if t in (13, 26) and m in (1, 2, 3, 4, 6, 8, 12):
                want -= 1
            check("delta(%d,%d)" % (m, t), DELTA[m][t], want)
    check("delta at speed 6", [DELTA[m][5] for m in range(1, 16)],
          [19, 39, 58, 78, 98, 117, 137, 156, 176, 196, 215, 235, 255, 274, 294])
    for period, want in ((856, 478), (428, 239), (214, 119), (113, 63), (1, 1), (1833, 1023)):
        check("divider example %d" % period, period_to_divider(period), want)
    check("loud 1x12", measure_loudness([12]), 5)
    check("loud 10x12", measure_loudness([12] * 10), 4)
    check("loud 10x36", measure_loudness([36] * 10), 14)
    for count in (1, 2, 12):
        check("loud %dx36" % count, measure_loudness([36] * count), 15)
    check("loud -128", measure_loudness([128]), 15)
    check("loud 1x0", measure_loudness([0]), 0)
    # The fixed-point loop against the plain Fraction emulation on a few mixed inputs.
    import random
    rnd = random.Random(5)
    for _ in range(200):
        vals = [rnd.randrange(256) for _ in range(rnd.randrange(1, 60))]
        q = ext_div(LOUDNESS_C, len(vals))
        total = Fraction(0)
        for b in vals:
            mag = b if b < 128 else 256 - b
            total = ext_add(total, ext_mul(mag, q))
        check("loud fractions %r" % vals, measure_loudness(vals), min(15, trunc(total)))
    for f in failures:
        print(f)
    print("self-test: %d failure(s)" % len(failures))
    return 1 if failures else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    status, out, err = run(argv)
    sys.stdout.buffer.write(out)
    sys.stderr.buffer.write(err)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
