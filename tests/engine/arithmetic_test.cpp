// The conversion's fractional steps: the integer emulation of the extended format and the
// whole-number forms against that format, so that every architecture writes the same bytes.
// Where long double is the x87 extended format the results are compared with it directly;
// everywhere the results are also checked against digests recorded from that comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/extended.h"
#include "core/module.h"
#include "core/pattern.h"

#if LDBL_MANT_DIG == 64
#define WARBLER_X87_LONG_DOUBLE 1
#define X87_ONLY(step) step
#else
#define WARBLER_X87_LONG_DOUBLE 0
#define X87_ONLY(step) nullptr
#endif

namespace warbler {
namespace {

// FNV-1a over the results in order: one number that stands for a whole recorded table.
struct Digest {
    std::uint64_t value = 0xCBF29CE484222325;
    void add(std::uint64_t item) {
        for (int i = 0; i < 8; ++i) {
            value ^= (item >> (8 * i)) & 0xFF;
            value *= 0x100000001B3;
        }
    }
    void add(Extended e) {
        add(e.significand);
        add(static_cast<std::uint64_t>(static_cast<std::int64_t>(e.exponent)));
    }
};

// splitmix64: the same sequence on every architecture.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
    // 0..bound-1
    std::uint64_t below(std::uint64_t bound) { return next() % bound; }
};

Extended of(std::uint64_t value) {
    return extendedOf(value);
}

// ---- The step sequences, carried out in the emulation; each takes two inputs, the
// one-input steps ignore the second ----

// trunc(125000 / (7159090.5 / (32 * period))), limited to 1..1023.
std::uint64_t dividerSteps(std::uint64_t period, std::uint64_t) {
    const Extended clock = extendedDiv(of(14318181), of(2)); // 7159090.5, exact
    const std::uint64_t d =
        period == 0 ? 0
                    : extendedTrunc(extendedDiv(of(125000), extendedDiv(clock, of(32 * period))));
    return std::clamp<std::uint64_t>(d, 1, 1023);
}

std::uint64_t slideSteps(std::uint64_t m, std::uint64_t t) {
    return extendedTrunc(extendedMul(extendedDiv(extendedDiv(of(m * 255), of(13)), of(5)), of(t)));
}

std::uint64_t levelSteps(std::uint64_t sampleVolume, std::uint64_t volume) {
    const Extended share = extendedMul(extendedDiv(of(sampleVolume), of(15)), of(volume));
    return extendedTrunc(extendedMul(extendedDiv(share, of(255)), of(15)));
}

std::uint64_t noteVolumeSteps(std::uint64_t defaultVolume, std::uint64_t) {
    return extendedTrunc(extendedMul(extendedDiv(of(defaultVolume), of(15)), of(255)));
}

std::uint64_t scaleSteps(std::uint64_t volume, std::uint64_t) {
    return std::min<std::uint64_t>(
        255, extendedTrunc(extendedMul(extendedDiv(of(volume), of(64)), of(255))));
}

#if WARBLER_X87_LONG_DOUBLE
// ---- The same steps in long double, the format the emulation reproduces ----

long double toLongDouble(Extended e) {
    return std::ldexp(static_cast<long double>(e.significand), e.exponent);
}

Extended fromLongDouble(long double value) {
    if (value == 0.0L)
        return {};
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent); // 0.5 <= fraction < 1
    return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 64};
}

// Volatile keeps the compiler from folding the steps at compile time: they run on the FPU.
long double runtime(long double value) {
    volatile long double kept = value;
    return kept;
}

std::uint64_t dividerInLongDouble(std::uint64_t period, std::uint64_t) {
    const long double x = 32.0L * runtime(static_cast<long double>(period));
    const long double d = period == 0 ? 0.0L : 125000.0L / (7159090.5L / x);
    return static_cast<std::uint64_t>(std::clamp(d, 1.0L, 1023.0L));
}

std::uint64_t slideInLongDouble(std::uint64_t m, std::uint64_t t) {
    const long double step = runtime(static_cast<long double>(m * 255)) / 13.0L / 5.0L;
    return static_cast<std::uint64_t>(step * static_cast<long double>(t));
}

std::uint64_t levelInLongDouble(std::uint64_t sampleVolume, std::uint64_t volume) {
    return static_cast<std::uint64_t>(runtime(static_cast<long double>(sampleVolume)) / 15.0L *
                                      static_cast<long double>(volume) / 255.0L * 15.0L);
}

std::uint64_t noteVolumeInLongDouble(std::uint64_t defaultVolume, std::uint64_t) {
    return static_cast<std::uint64_t>(runtime(static_cast<long double>(defaultVolume)) / 15.0L *
                                      255.0L);
}

std::uint64_t scaleInLongDouble(std::uint64_t volume, std::uint64_t) {
    const long double scaled = runtime(static_cast<long double>(volume)) / 64.0L * 255.0L;
    return scaled > 255.0L ? 255 : static_cast<std::uint64_t>(scaled);
}

std::uint8_t loudnessInLongDouble(const std::vector<std::int8_t> &values) {
    const long double perByte = 5.0L / 12.0L / runtime(static_cast<long double>(values.size()));
    long double sum = 0.0L;
    for (std::int8_t x : values)
        sum += static_cast<long double>(x < 0 ? -x : x) * perByte;
    return sum >= 15.0L ? 15 : static_cast<std::uint8_t>(sum);
}
#endif

// ---- The emulation itself ----

TEST(ExtendedArithmetic, ExactValuesAndTiesToEven) {
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    const Extended half{top, -64};
    struct Case {
        const char *what;
        Extended got;
        Extended want;
    } cases[] = {
        {"0", of(0), {0, 0}},
        {"1", of(1), {top, -63}},
        {"2^64 - 1", of(~std::uint64_t{0}), {~std::uint64_t{0}, 0}},
        {"5 / 12", extendedDiv(of(5), of(12)), {0xD555555555555555, -65}},
        {"2 / 3 rounds up", extendedDiv(of(2), of(3)), {0xAAAAAAAAAAAAAAAB, -64}},
        {"7159090.5", extendedDiv(of(14318181), of(2)), {14318181ull << 40, -41}},
        {"0 / 7", extendedDiv(of(0), of(7)), {0, 0}},
        {"x * 0", extendedMul(of(12345), of(0)), {0, 0}},
        {"(2^64 - 1) * (2^64 - 1)",
         extendedMul(of(~std::uint64_t{0}), of(~std::uint64_t{0})),
         {0xFFFFFFFFFFFFFFFE, 64}},
        {"(2^63 + 1) + 0.5: tie, up to even", extendedAdd(of(top + 1), half), of(top + 2)},
        {"(2^63 + 2) + 0.5: tie, stays even", extendedAdd(of(top + 2), half), of(top + 2)},
        {"(2^64 - 1) + 0.5: tie, up to 2^64", extendedAdd(of(~std::uint64_t{0}), half), {top, 1}},
        {"(2^64 - 1) + 1", extendedAdd(of(~std::uint64_t{0}), of(1)), {top, 1}},
        {"2^63 + 2^-2", extendedAdd(of(top), {top, -65}), of(top)},
        {"2^-1 + 2^63: the small one first", extendedAdd(half, of(top + 1)), of(top + 2)},
        {"0 + x", extendedAdd(of(0), of(9)), of(9)},
        {"(2^63 + 1) * 3 * 2^62: the dropped bits are exactly half, up to even",
         extendedMul(of(top + 1), of(3 * (top >> 1))),
         {0xC000000000000002, 63}},
        {"(2^63 + 3) * 3 * 2^62: exactly half, stays even",
         extendedMul(of(top + 3), of(3 * (top >> 1))),
         {0xC000000000000004, 63}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got.significand, c.want.significand) << c.what;
        EXPECT_EQ(c.got.exponent, c.want.exponent) << c.what;
    }
    const std::pair<Extended, std::uint64_t> truncations[] = {
        {of(0), 0},
        {{top, -63}, 1},
        {extendedDiv(of(29), of(2)), 14},
        {{~std::uint64_t{0}, -1}, ~std::uint64_t{0} >> 1},
        {{top, -127}, 0},
        {{top, 1}, ~std::uint64_t{0}},
    };
    for (auto [value, want] : truncations)
        EXPECT_EQ(extendedTrunc(value), want) << value.significand << " " << value.exponent;
}

// A significand with its top bit set: dense random bits, or a few bits only, so that exact
// ties and carries out of the top bit come up often.
std::uint64_t randomSignificand(Random &random) {
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    switch (random.below(4)) {
    case 0:
        return top | random.next();
    case 1:
        return top | std::uint64_t{1} << random.below(63) | std::uint64_t{1} << random.below(63);
    case 2:
        return ~std::uint64_t{0} << random.below(64);
    default:
        return top | random.next() >> random.below(64);
    }
}

TEST(ExtendedArithmetic, RandomOperandsMatchTheRecordedResults) {
    constexpr int pairs = 200000;
    Random random{20240611};
    Digest products, quotients, sums;
    for (int i = 0; i < pairs; ++i) {
        const Extended a{randomSignificand(random), static_cast<int>(random.below(160)) - 80};
        const Extended b{randomSignificand(random), static_cast<int>(random.below(160)) - 80};
        const Extended results[] = {extendedMul(a, b), extendedDiv(a, b), extendedAdd(a, b)};
        products.add(results[0]);
        quotients.add(results[1]);
        sums.add(results[2]);
#if WARBLER_X87_LONG_DOUBLE
        const long double x = runtime(toLongDouble(a)), y = runtime(toLongDouble(b));
        const long double wants[] = {x * y, x / y, x + y};
        for (int op = 0; op < 3; ++op) {
            const Extended want = fromLongDouble(wants[op]);
            ASSERT_EQ(results[op].significand, want.significand)
                << "op " << op << ": " << a.significand << "p" << a.exponent << ", "
                << b.significand << "p" << b.exponent;
            ASSERT_EQ(results[op].exponent, want.exponent) << "op " << op;
        }
#endif
    }
    EXPECT_EQ(products.value, 0xA55080ED5211A80Eu);
    EXPECT_EQ(quotients.value, 0xA8C46391ADDEF4EEu);
    EXPECT_EQ(sums.value, 0x8A77428C154105DCu);
}

// The fast sum against one extendedAdd per byte: tables of terms whose exponents lie close
// together (the sum soon outgrows them all, the fast way), around 64 places apart (where the
// fast way ends) or far apart, with zero terms, and significands near 2^64 that carry often.
TEST(ExtendedArithmetic, SumOfMagnitudesEqualsOneAdditionAtATime) {
    Random random{77};
    for (int table = 0; table < 300; ++table) {
        const int spread = table % 3 == 0   ? 120
                           : table % 3 == 1 ? 50 + static_cast<int>(random.below(30))
                                            : 1 + static_cast<int>(random.below(8));
        std::array<Extended, 129> terms{};
        for (Extended &term : terms) {
            if (random.below(10) == 0)
                continue;
            const std::uint64_t significand =
                table % 5 == 0 ? ~std::uint64_t{0} - random.below(4) : randomSignificand(random);
            term = {significand, static_cast<int>(random.below(spread)) - 70};
        }
        std::vector<std::int8_t> values(1 + random.below(3000));
        for (std::int8_t &v : values)
            v = static_cast<std::int8_t>(random.below(256));
        Extended want;
        for (std::int8_t v : values)
            want = extendedAdd(want, terms[static_cast<std::size_t>(v < 0 ? -v : v)]);
        const Extended got = extendedSumOfMagnitudes(terms, values.data(), values.size());
        ASSERT_EQ(got.significand, want.significand) << "table " << table;
        ASSERT_EQ(got.exponent, want.exponent) << "table " << table;
    }
}

// ---- The whole-number forms over their whole input ranges ----

// One of the conversion's steps as a function of up to two inputs, each from 0 to its bound.
using Step = std::uint64_t (*)(std::uint64_t, std::uint64_t);

struct WholeNumberForm {
    const char *name;
    std::uint64_t firstBound, secondBound;
    Step engine, emulated, longDouble;
    std::uint64_t digest; // of the engine's results, first input outermost
};

TEST(ConversionArithmetic, WholeNumberFormsEqualTheRoundedStepsEverywhere) {
    const WholeNumberForm forms[] = {
        {"periodToDivider", 4096, 1,
         [](std::uint64_t p, std::uint64_t) -> std::uint64_t {
             return periodToDivider(static_cast<std::uint16_t>(p));
         },
         dividerSteps, X87_ONLY(dividerInLongDouble), 0xA2C7941DCADDCA5B},
        {"slideDelta", 16, 31,
         [](std::uint64_t m, std::uint64_t t) {
             return static_cast<std::uint64_t>(
                 slideDelta(static_cast<int>(m), static_cast<int>(t)));
         },
         slideSteps, X87_ONLY(slideInLongDouble), 0xD1EB6E818DCC8C9B},
        {"noteLevel", 16, 256,
         [](std::uint64_t sv, std::uint64_t v) -> std::uint64_t {
             return noteLevel(static_cast<std::uint8_t>(sv), static_cast<int>(v));
         },
         levelSteps, X87_ONLY(levelInLongDouble), 0xFD8FE2BF1FAAB5CD},
        {"noteVolume", 16, 1,
         [](std::uint64_t dv, std::uint64_t) {
             return static_cast<std::uint64_t>(noteVolume(static_cast<std::uint8_t>(dv)));
         },
         noteVolumeSteps, X87_ONLY(noteVolumeInLongDouble), 0x5060A13E8371DF25},
        {"scaleVolume", 256, 1,
         [](std::uint64_t v, std::uint64_t) -> std::uint64_t {
             return scaleVolume(static_cast<std::uint8_t>(v));
         },
         scaleSteps, X87_ONLY(scaleInLongDouble), 0x757650DA5874E3DA},
    };
    for (const WholeNumberForm &form : forms) {
        Digest digest;
        for (std::uint64_t a = 0; a < form.firstBound; ++a)
            for (std::uint64_t b = 0; b < form.secondBound; ++b) {
                const std::uint64_t got = form.engine(a, b);
                ASSERT_EQ(got, form.emulated(a, b)) << form.name << "(" << a << ", " << b << ")";
                if (form.longDouble != nullptr) {
                    ASSERT_EQ(got, form.longDouble(a, b))
                        << form.name << "(" << a << ", " << b << ")";
                }
                digest.add(got);
            }
        EXPECT_EQ(digest.value, form.digest) << form.name;
    }
}

// ---- The loudness sum, which has no whole-number form ----

// Samples at the edges of the measurement: every window length with magnitudes whose exact
// loudness is a whole number (where the rounding decides the truncation), then random
// samples of random lengths, half of them adjusted to a whole-number exact loudness.
std::vector<std::vector<std::int8_t>> loudnessSamples() {
    std::vector<std::vector<std::int8_t>> samples;
    for (std::size_t n = 1; n <= loudnessWindowBytes; ++n)
        for (std::int8_t value : {12, -24, 36})
            samples.emplace_back(n, value);
    Random random{5};
    for (int i = 0; i < 3000; ++i) {
        const std::size_t n =
            random.below(4) == 0
                ? loudnessWindowBytes - random.below(3)
                : 1 + random.below(random.below(4) == 0 ? 40 : loudnessWindowBytes);
        const int spread = 1 + static_cast<int>(random.below(129));
        const int centre = static_cast<int>(random.below(129));
        std::vector<std::int8_t> values(n);
        int total = 0;
        for (std::int8_t &v : values) {
            const int magnitude =
                std::clamp(centre + static_cast<int>(random.below(spread)) - spread / 2, 0, 128);
            v = static_cast<std::int8_t>(random.below(2) == 0 ? -magnitude
                                                              : std::min(magnitude, 127));
            total += v < 0 ? -v : v;
        }
        if (i % 2 == 0) { // the first magnitude moved so that the total is a multiple of 12
            const int first = values[0] < 0 ? -values[0] : values[0];
            const int excess = total % 12;
            const int moved = first >= excess ? first - excess : first + 12 - excess;
            values[0] = static_cast<std::int8_t>(values[0] < 0 ? -moved : moved);
        }
        samples.push_back(std::move(values));
    }
    return samples;
}

TEST(Loudness, EdgeAndRandomSamplesMatchTheRecordedResults) {
    Digest digest;
    std::size_t bytes = 0;
    for (const std::vector<std::int8_t> &values : loudnessSamples()) {
        const std::uint8_t got = measureLoudness(values.data(), values.size());
#if WARBLER_X87_LONG_DOUBLE
        ASSERT_EQ(got, loudnessInLongDouble(values))
            << values.size() << " bytes from " << int(values[0]);
#endif
        digest.add(got);
        bytes += values.size();
    }
    EXPECT_EQ(digest.value, 0xE390F2F3F011E88Du);
    EXPECT_EQ(bytes, 14263300u) << "the samples are the recorded ones";
}

} // namespace
} // namespace warbler
