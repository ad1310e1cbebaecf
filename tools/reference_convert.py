#!/usr/bin/env python3
"""A second, independent implementation of the module-to-assembly conversion, written apart
from the C++ engine so that the two can be compared byte for byte.

    reference_convert.py [-o FILE] [-c OPTIONS.CFG] [--name NAME] [-q] MODULE
    reference_convert.py --self-test

It behaves like warbler-convert for these arguments: the same output file, statistics on
standard output, "warbler-convert: " messages, the loss report and the song-size warning
(reference_report.py) on standard error, and the same exit status.
The command line is in reference_cli.py, whose run() the fuzzer calls directly.

Fractional steps are computed with an exact emulation of 80-bit extended arithmetic (64-bit
significand, round to nearest even after every operation, truncation to integer), so the
results do not depend on Python's 64-bit floats.
"""
import sys

from reference_arith import (DELTA, LEVEL, NOTE_VOLUME, SCALE_VOLUME, measure_loudness,
                             period_to_divider)
from reference_asm import header_lines, program_lines
from reference_files import open_failure, printable_module_text, read_file

PROG = "warbler-convert"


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
    reason = open_failure(name)
    if reason is not None:
        return ["Couldn't open config file:", name, reason]
    data = read_file(name)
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


def load_module(name, options, data):
    """The module's bytes as (module dict, None) or (None, message lines)."""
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
                      '("' + printable_module_text(mod["tag"]).decode("latin-1") + '")']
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
# Conversion: song data around the pattern conversion, the whole file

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


if __name__ == "__main__":
    from reference_cli import main
    sys.exit(main(sys.argv[1:]))
