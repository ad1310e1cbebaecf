"""Exact emulation of 80-bit extended arithmetic (64-bit significand, round to nearest even
after every operation, truncation to integer) and the conversion's fractional steps as tables
computed with it. Part of the Python reference converter."""
import random
from fractions import Fraction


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
