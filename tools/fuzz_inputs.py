"""Generated and hand-made inputs for fuzz-convert.py: modules, options files, file names
and command lines, at random and at the edges."""
import reference_convert as ref


TAGS = [b"M.K.", b"FLT4", b"M!K!", b"4CHN"]
BAD_TAGS = [b"m.k.", b"M.K ", b"8CHN", b"6CHN", b"\0\0\0\0", b"FLT8", b"M&K!", b"\xff\x80ab"]
COMMON_PERIODS = [856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381,
                  360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160,
                  151, 143, 135, 127, 120, 113, 1, 2, 111, 112, 357, 358, 1074, 1075, 1832,
                  1833, 4095]
EDGE_PARAMS = [0, 1, 0x0F, 0x10, 0xF0, 0xFF, 0x20, 31, 32, 0x1F, 63, 64, 65, 0xA0, 0xA1,
               0xAF, 0xB0, 0xB1, 0xBF, 0x11, 0x0A, 0xA0, 0x80, 0x7F, 0xE0, 0x12]


# ---------------------------------------------------------------------------------------------
# Generators

def pick_period(rnd):
    r = rnd.random()
    if r < 0.45:
        return 0
    if r < 0.8:
        return rnd.choice(COMMON_PERIODS)
    if r < 0.85:
        return rnd.randrange(1, 15)  # dividers 1..7 meet the noise control values
    return rnd.randrange(4096)


def pick_effect(rnd):
    r = rnd.random()
    if r < 0.35:
        return 0, 0
    eff = rnd.choice([0x5, 0x6, 0xA, 0xC, 0xD, 0xE, 0xF, 0xA, 0xC, 0xF, 0xE] + list(range(16)))
    if eff == 0xE:
        par = (rnd.choice([0xA, 0xB, 0xA, 0xB, rnd.randrange(16)]) << 4) | rnd.randrange(16)
    elif rnd.random() < 0.4:
        par = rnd.choice(EDGE_PARAMS)
    elif eff in (0x5, 0x6, 0xA) and rnd.random() < 0.7:
        par = rnd.randrange(16) << 4 if rnd.random() < 0.5 else rnd.randrange(16)
    elif eff == 0xF and rnd.random() < 0.7:
        par = rnd.randrange(1, 33)
    else:
        par = rnd.randrange(256)
    return eff, par


def make_pattern(rnd, density, max_sample, sparse_samples):
    out = bytearray(1024)
    # Repeated cells start equal notes in a row, which the equal-volume rule acts on.
    repeat = rnd.choice([0.0, 0.0, 0.3, 0.7])
    for r in range(64):
        for c in range(4):
            i = r * 16 + c * 4
            if r > 0 and rnd.random() < repeat:
                out[i:i + 4] = out[i - 16:i - 12]
                continue
            if rnd.random() > density:
                continue
            period = pick_period(rnd)
            rs = rnd.random()
            if rs < 0.3:
                snum = 0
            elif rs < 0.95 or not sparse_samples:
                snum = rnd.randrange(1, max_sample + 1)
            else:
                snum = rnd.randrange(32, 256)
            eff, par = pick_effect(rnd)
            out[i] = (snum & 0xF0) | (period >> 8)
            out[i + 1] = period & 0xFF
            out[i + 2] = ((snum & 0x0F) << 4) | eff
            out[i + 3] = par
    return bytes(out)


def sample_data(rnd, length):
    style = rnd.randrange(5)
    if style == 0:
        return bytes(rnd.randrange(256) for _ in range(length))
    if style == 1:  # constant magnitude, random sign: lands on rounding edges
        m = rnd.choice([0, 1, 12, 35, 36, 37, 100, 128, rnd.randrange(129)])
        return bytes(((256 - m) % 256 if rnd.random() < 0.5 else min(m, 127))
                     if m else 0 for _ in range(length))
    if style == 2:
        amp = rnd.randrange(1, 80)
        return bytes(rnd.randrange(-amp, amp + 1) % 256 for _ in range(length))
    if style == 3:
        return bytes(length)
    return bytes([rnd.choice([0x80, 0x7F, 0x24, 0xDC])]) * length


def pick_sample_words(rnd):
    r = rnd.random()
    if r < 0.25:
        return 0
    if r < 0.35:
        return 1
    if r < 0.7:
        return rnd.randrange(2, 200)
    if r < 0.97:
        return rnd.randrange(1290, 4000)
    return rnd.randrange(32768, 33000)


def make_module(rnd):
    """Returns (bytes, note). The note describes the damage done, if any."""
    head = bytearray(1084)
    name_style = rnd.randrange(3)
    if name_style == 0:
        song = bytes(rnd.randrange(256) for _ in range(20))
    elif name_style == 1:
        text = bytes(rnd.choice(b"abcdefghij XYZ-_0123") for _ in range(rnd.randrange(21)))
        song = text + bytes(20 - len(text))
    else:
        song = bytes(20)
    head[0:20] = song
    many_samples = rnd.random() < 0.7
    sample_count = rnd.randrange(1, 32) if many_samples else rnd.randrange(0, 4)
    lengths = []
    for i in range(31):
        base = 20 + 30 * i
        head[base:base + 22] = bytes(rnd.randrange(256) for _ in range(22)) \
            if rnd.random() < 0.3 else bytes(22)
        words = pick_sample_words(rnd) if i < sample_count else 0
        head[base + 22] = words >> 8
        head[base + 23] = words & 0xFF
        head[base + 24] = rnd.randrange(16)
        head[base + 25] = rnd.choice([0, 64, 60, 4, 32, 1, 63, 65, 255,
                                      rnd.randrange(65), rnd.randrange(256)])
        rep = 0 if rnd.random() < 0.5 else rnd.randrange(1, 65536)
        head[base + 26] = rep >> 8
        head[base + 27] = rep & 0xFF
        replen = rnd.randrange(65536)
        head[base + 28] = replen >> 8
        head[base + 29] = replen & 0xFF
        lengths.append(2 * words)
    rl = rnd.random()
    song_length = rnd.choice([0, 128, 1, 2]) if rl < 0.2 else (
        rnd.randrange(129, 256) if rl < 0.3 else rnd.randrange(1, 129))
    rr = rnd.random()
    if rr < 0.25:
        restart = 127
    elif rr < 0.4:
        restart = song_length + 1 if song_length < 255 else 0
    elif rr < 0.5:
        restart = rnd.randrange(128, 256)
    elif rr < 0.6:
        restart = song_length + 2 if song_length < 254 else 1
    else:
        restart = rnd.randrange(0, max(1, min(song_length, 127)))
    head[950] = song_length
    head[951] = restart
    hr = rnd.random()
    top = 0 if hr < 0.1 else (rnd.randrange(1, 6) if hr < 0.8 else rnd.randrange(6, 40))
    order = [rnd.randrange(top + 1) for _ in range(128)]
    if rnd.random() < 0.4:
        order[rnd.randrange(128)] = top  # make sure the highest one is there somewhere
    if rnd.random() < 0.05:
        order[rnd.randrange(128)] = rnd.choice([127, 128, 200, 255])
    elif rnd.random() < 0.1:
        # entries past the song length that name a higher pattern
        if song_length < 128:
            order[rnd.randrange(min(song_length, 127), 128)] = min(127, top + 1)
    head[952:1080] = bytes(order)
    tag_roll = rnd.random()
    head[1080:1084] = rnd.choice(BAD_TAGS) if tag_roll < 0.04 else rnd.choice(TAGS)
    highest = max(min(o, 127) for o in order)
    density = rnd.choice([0.0, 0.1, 0.3, 0.6, 0.9])
    max_sample = max(1, sample_count if rnd.random() < 0.8 else 31)
    sparse = rnd.random() < 0.3
    pats = b"".join(make_pattern(rnd, density, max_sample, sparse) for _ in range(highest + 1))
    samples = b"".join(sample_data(rnd, n) for n in lengths)
    data = bytes(head) + pats + samples
    note = ""
    dr = rnd.random()
    if dr < 0.04:
        cut = rnd.randrange(0, 1085)
        data, note = data[:cut], "cut at %d (header)" % cut
    elif dr < 0.08 and samples:
        cut = rnd.randrange(1084 + len(pats), len(data))
        data, note = data[:cut], "cut at %d (samples)" % cut
    elif dr < 0.12:
        # no sample data at all: the file may end inside its patterns and still load
        for i in range(31):
            head[20 + 30 * i + 22] = head[20 + 30 * i + 23] = 0
        data = bytes(head) + pats
        cut = rnd.randrange(1084, len(data) + 1)
        data, note = data[:cut], "no samples, cut at %d (patterns)" % cut
    elif dr < 0.16 and samples:
        # The last byte of the sample data is never read; one more is.
        cut = rnd.choice([1, 2, 3])
        data, note = data[:-cut], "last %d byte(s) cut" % cut
    elif dr < 0.18:
        data = data + bytes(rnd.randrange(256) for _ in range(rnd.randrange(1, 300)))
        note = "trailing bytes"
    return data, note


def make_options(rnd):
    """Returns (bytes, note)."""
    form = rnd.random()
    header = ref.HEADER_V16 if form < 0.6 else ref.HEADER_V15
    body = bytearray()
    wild = rnd.random() < 0.3

    def byte(lo, hi):
        return rnd.randrange(256) if wild and rnd.random() < 0.2 else rnd.randrange(lo, hi + 1)

    body += bytes(byte(0, 1) for _ in range(31))
    body += bytes(byte(0, 15) for _ in range(31))
    body += bytes(byte(0, 3) for _ in range(128))
    body += bytes(byte(0, 2) for _ in range(128))
    body += bytes([rnd.choice([1, 2, 2, 0, 3, 255]), byte(0, 1), byte(0, 1), byte(0, 1)])
    pad = bytes(235) if rnd.random() < 0.8 else bytes(rnd.randrange(256) for _ in range(235))
    data = header + pad + bytes(body)
    if header == ref.HEADER_V16:
        data += bytes([byte(0, 1)]) + bytes(byte(0, 1) for _ in range(8))
    note = "V1.6" if header == ref.HEADER_V16 else "V1.5"
    dr = rnd.random()
    if dr < 0.05:
        data = bytearray(data)
        data[rnd.randrange(20)] ^= rnd.choice([0x20, 0x01, 0x04])
        data, note = bytes(data), note + " bad header"
    elif dr < 0.1:
        cut = rnd.randrange(len(data))
        data, note = data[:cut], note + " cut at %d" % cut
    elif dr < 0.13:
        other = ref.HEADER_V15 if header == ref.HEADER_V16 else ref.HEADER_V16
        data, note = other + data[20:], note + " body with " + other.decode()
    elif dr < 0.16:
        data, note = data + bytes(rnd.randrange(1, 40)), note + " trailing bytes"
    return data, note


# ---------------------------------------------------------------------------------------------
# One case

# How a file is named on disk and on the command line: (weight, file name, argument); a file
# name of None leaves the argument naming a file that does not exist.
# Names with control bytes, quotes and backslashes must neither break a line of the
# assembly file nor reach the terminal raw in a message; UTF-8 names are shown as they are.
ODD_NAME = "t\x1b[31m\r\n\"q\\\x7f\u0085\u00e9.mod"
MODULE_NAMES = [(50, "tune.mod", "tune.mod"), (15, "tune.MOD", "tune"),
                (10, "tune.mod", "tune"),  # found through the lower-case twin
                (10, "sub/Song.Mod", "sub/Song.Mod"),
                (10, "a_very_long_module_name.mod", "a_very_long_module_name.mod"),
                (3, ODD_NAME, ODD_NAME), (3, "m\u00e9lodie.mod", "m\u00e9lodie.mod"),
                (5, None, "missing.mod"), (2, None, "gone\x1b[2J\x9b.mod")]
OPTIONS_NAMES = [(60, "opts.cfg", "opts.cfg"), (20, "opts.CFG", "opts"), (17, "opts.cfg", "opts"),
                 (3, "opts", "opts"),  # an existing file keeps its exact name
                 (3, None, "nothere"), (1, None, "no\x1bthere")]
# The output: (weight, arguments, files that exist before).
OUTPUTS = [(30, [], {}), (30, ["-o", "out"], {}), (20, ["-o", "result.asm"], {}),
           (5, ["-o", "result.asm"], {"result.asm": b"old"}),  # replaced, or kept on failure
           (4, ["-o", "-"], {}),
           (3, ["-o", "folder/"], {"folder/keep": b""}), (3, ["-o", "folder"], {"folder/k": b""}),
           (2, ["-o", "nofolder/"], {}), (3, ["-o", "plain"], {"plain": b"old"}),
           (1, ["-o", ""], {}), (1, ["--output="], {})]


def place_file(rnd, table, data, files):
    weights = [w for w, _f, _a in table]
    _w, file_name, argument = rnd.choices(table, weights)[0]
    if file_name is not None:
        files[file_name] = data
    return argument, file_name is None


def make_case(rnd):
    """Returns a dict: files {relative name: bytes}, args, env, note."""
    mod, mnote = make_module(rnd)
    files = {}
    stdin = b""
    args = []
    if rnd.random() < 0.1:
        # The module from standard input, sometimes with the name it goes by.
        stdin, module_arg = mod, "-"
        if rnd.random() < 0.5:
            args += ["--name", rnd.choice(["piped.mod", "dir/Piped", ODD_NAME])]
    else:
        module_arg, _missing = place_file(rnd, MODULE_NAMES, mod, files)
    onote = ""
    if rnd.random() < 0.6:
        opts, onote = make_options(rnd)
        oarg, missing = place_file(rnd, OPTIONS_NAMES, opts, files)
        if missing:
            onote = "missing options file"
        args += ["-c", oarg]
    _w, out_args, before = rnd.choices(OUTPUTS, [w for w, _a, _f in OUTPUTS])[0]
    args += out_args
    files.update(before)
    if rnd.random() < 0.1:
        args.append("-q")
    args.append(module_arg)
    epoch = rnd.choice([0, 951782400, 994636800, 1700000000, 4102444799,
                        rnd.randrange(0, 253402300800)])
    return {"files": files, "args": args, "env": {"SOURCE_DATE_EPOCH": str(epoch)},
            "stdin": stdin, "note": "; ".join(x for x in (mnote, onote) if x)}


def small_module(tag=b"M.K.", sample_words=8):
    """One pattern, one looping sample, a few notes: the base of the fixed cases."""
    head = bytearray(1084)
    head[0:20] = b"edge\0case" + bytes(11)
    head[42] = sample_words >> 8
    head[43] = sample_words & 0xFF
    head[45] = 64
    head[47] = 1
    head[950] = 1
    head[951] = 127
    head[1080:1084] = tag
    pattern = bytearray(1024)
    for r, period in ((0, 428), (1, 428), (4, 113), (9, 1833)):
        pattern[r * 16:r * 16 + 4] = bytes([period >> 8, period & 0xFF, 0x10, 0])
    pattern[2 * 16 + 6:2 * 16 + 8] = bytes([0x0A, 0x20])
    samples = bytes((i * 37) % 256 for i in range(2 * sample_words))
    return bytes(head) + bytes(pattern) + samples


def fixed_cases():
    """Hand-made cases at the edges of names, tags, lengths and options files."""
    mod = small_module()
    opts = ref.HEADER_V16 + bytes(235) + bytes([1] * 31 + [15] * 31 + [3] * 128 + [0] * 128
                                               + [2, 0, 1, 0, 1] + [1] * 8)
    epoch = {"SOURCE_DATE_EPOCH": "994636800"}
    cases = []

    def add(files, args, note):
        cases.append({"files": files, "args": args, "env": epoch, "note": note})

    add({"t.mod": mod}, ["t.mod"], "plain, default output name")
    add({"t.mod": mod}, ["t"], "lower-case extension found")
    add({"t.mod": mod}, ["t.MOD"], "extension given, other case only")
    add({"a.b.mod": mod}, ["a.b.mod"], "two dots")
    add({"dir.d/t.MOD": mod}, ["-o", "dir.d/out", "dir.d/t"], "dot in the directory")
    add({"t.mod": mod}, ["-o", "x.", "t.mod"], "lone dot output extension")
    add({"t.mod": mod}, ["-o", "t.mod", "t.mod"], "output is the module")
    add({"t.mod": mod}, ["-o", "nodir/out", "t.mod"], "output cannot be created")
    add({"t.mod": mod}, ["-o", "e" * 252, "t.mod"], "output name of 256 characters")
    add({"d/" + "b" * 249 + ".mod": mod}, ["-q", "d/" + "b" * 249 + ".mod"], "255 characters")
    add({"d/" + "c" * 250 + ".mod": mod}, ["d/" + "c" * 250 + ".mod"], "256 characters")
    for tag in (b"M.K.", b"FLT4", b"M!K!", b"4CHN", b"m.k.", b"M.K ", b"\0\0\0\0",
                b"M\0K.", b"\xff\xfe!!"):
        add({"t.mod": small_module(tag)}, ["t.mod"], "tag %r" % tag)
    for cut in (0, 19, 20, 1083, 1084, 2107, 2108, len(mod) - 16, len(mod) - 15, len(mod) - 1):
        add({"t.mod": mod[:cut]}, ["t.mod"], "module cut to %d bytes" % cut)
    add({"t.mod": small_module(b"xxxx")[:1500]}, ["t.mod"], "unknown tag, cut")
    # What a file that is no module of ours is said to be.
    for tag in (b"8CHN", b"1CHN", b"12CH", b"16CN", b"FLT8", b"OKTA", b"CD81", b"TDZ6", b"04CH"):
        add({"t.mod": small_module(tag)}, ["t.mod"], "channels of tag %r" % tag)
        add({"t.mod": small_module(tag)[:1500]}, ["t.mod"], "channels of tag %r, cut" % tag)
    scrm = bytearray(2000)
    scrm[44:48] = b"SCRM"
    for data, note in ((b"Extended Module: tune" + bytes(2000), "an XM module"),
                       (bytes(scrm), "an S3M module"), (b"IMPM" + bytes(600), "an IT module"),
                       (b"MTM\x10" + bytes(90), "an MTM module"), (b"MThd" + bytes(20), "MIDI"),
                       (b"PK\x03\x04" + bytes(3000), "a ZIP archive"),
                       (b"\x1f\x8b\x08" + bytes(40), "gzip"),
                       (b"RIFF\0\0\0\0WAVEfmt " + bytes(40), "a WAV file"),
                       (b"plain text\r\n\tand a tab\f\n" * 100, "plain text"),
                       (b"text with \xc3\xa9 but \x01 a control byte" * 60, "text, control"),
                       ("caf\u00e9 au lait\n".encode() * 3, "short text")):
        add({"t.mod": data}, ["t.mod"], note)
    add({}, ["-o", "-", "-"], "an XM module from standard input")
    cases[-1]["stdin"] = b"Extended Module: tune" + bytes(2000)
    for cut in (0, 19, 20, 254, 255, 256, 576, 577, 578, 585, 586):
        add({"t.mod": mod, "o.cfg": opts[:cut]}, ["-c", "o.cfg", "t.mod"],
            "options cut to %d bytes" % cut)
    v15 = ref.HEADER_V15 + opts[20:]
    for cut in (576, 577, 586):
        add({"t.mod": mod, "o.cfg": v15[:cut]}, ["-c", "o", "t.mod"], "V1.5 options, %d" % cut)
    add({"t.mod": mod, "o.CFG": opts}, ["-c", "o", "t.mod"], "options extension added")
    add({"t.mod": mod}, ["-c", "o", "t.mod"], "options missing")
    add({"t.mod": mod, "o.cfg": b"[Warbler V1.7   CFG]" + opts[20:]}, ["-c", "o.cfg", "t.mod"],
        "newer options header")
    add({"t.mod": mod, "o.cfg": b"[warbler V1.6   CFG]" + opts[20:]}, ["-c", "o.cfg", "t.mod"],
        "options header case")
    odd = bytearray(mod)
    odd[0:20] = b'a"b\\c\r\nd\x1b[0m\x7f\xff;\x01\tZ\x00\x00'
    add({ODD_NAME: bytes(odd)}, [ODD_NAME], "song and file name with control bytes")
    add({"t.mod": small_module(b"\x1b[2J")}, ["t.mod"], "escape sequence in the tag")
    add({}, ["-o", "-", "-"], "module from standard input to standard output")
    cases[-1]["stdin"] = bytes(odd)
    add({"d/k": b""}, ["--name", "x/in.mod", "-o", "d", "-"], "standard input into a folder")
    cases[-1]["stdin"] = mod
    add({"d/k": b""}, ["-o", "d/", "-"], "standard input into a folder without a name")
    cases[-1]["stdin"] = mod
    add({"t.mod": mod}, ["--name", "n", "t.mod"], "--name with a module file")
    add({"t.mod": mod, "x": b"old"}, ["-o", "x", "t.mod"], "existing output without extension")
    add({"t.mod": small_module(sample_words=0)[:1500], "t.ASM": b"old"}, ["t.mod"],
        "failed conversion keeps the old file")
    add({"t.mod": mod}, ["-c", "", "t.mod"], "empty options name")
    add({"t.mod": mod}, ["-o", "-", "-q", "t.mod"], "quiet to standard output")
    return cases
