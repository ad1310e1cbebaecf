#include "core/extended.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace warbler {

namespace {

constexpr std::uint64_t topBit = std::uint64_t{1} << 63;

// An exact intermediate result of up to 128 bits, before it is rounded.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

Wide multiplyWide(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}

// wide * 2^exponent (not 0) rounded to 64 significant bits, ties to even.
Extended roundWide(Wide wide, int exponent) {
    if (wide.high == 0) {
        const int shift = std::countl_zero(wide.low);
        return {wide.low << shift, exponent - shift};
    }
    const int dropped = 64 - std::countl_zero(wide.high); // 1..64 bits below the significand
    std::uint64_t significand = wide.high;
    std::uint64_t rest = wide.low; // the dropped bits, aligned to the top
    if (dropped < 64) {
        significand = wide.high << (64 - dropped) | wide.low >> dropped;
        rest = wide.low << (64 - dropped);
    }
    exponent += dropped;
    if (rest > topBit || (rest == topBit && (significand & 1) != 0)) {
        if (++significand == 0) { // rounded up to the next power of two
            significand = topBit;
            ++exponent;
        }
    }
    return {significand, exponent};
}

// A significand split at `apart` (0..63) places: the part that lands on the places of a
// number with an exponent that much greater, and the bits below its last place, aligned to the
// top.
struct Aligned {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

Aligned alignedTo(std::uint64_t significand, int apart) {
    return {significand >> apart, significand << (63 - apart) << 1};
}

// significand + term.high + term.low / 2^64 rounded to a whole number, ties to even, into
// `result`; false when that does not fit in 64 bits and needs the next exponent. The rounding
// is computed without branches: they would follow the sample data and miss half the time.
bool addBelowTop(std::uint64_t significand, Aligned term, std::uint64_t &result) {
    const std::uint64_t sum = significand + term.high;
    const std::uint64_t up = static_cast<std::uint64_t>(term.low > topBit) |
                             (static_cast<std::uint64_t>(term.low == topBit) & sum & 1);
    result = sum + up;
    return sum >= term.high && result != 0;
}

std::size_t magnitude(std::int8_t value) {
    return static_cast<std::size_t>(value < 0 ? -value : value);
}

} // namespace

Extended extendedOf(std::uint64_t value) {
    if (value == 0)
        return {};
    const int shift = std::countl_zero(value);
    return {value << shift, -shift};
}

Extended extendedMul(Extended a, Extended b) {
    if (a.significand == 0 || b.significand == 0)
        return {};
    return roundWide(multiplyWide(a.significand, b.significand), a.exponent + b.exponent);
}

Extended extendedDiv(Extended a, Extended b) {
    if (a.significand == 0)
        return {};
    // Long division, one quotient bit at a time: floor(A * 2^65 / B), 65 or 66 bits, so that
    // at least one bit below the 64 kept ones decides the rounding. The remainder stays below
    // B; when doubling it carries out of 64 bits, it is above B and the subtraction wraps back.
    const std::uint64_t divisor = b.significand;
    std::uint64_t remainder = a.significand;
    Wide quotient;
    if (remainder >= divisor) {
        remainder -= divisor;
        quotient.low = 1;
    }
    for (int bit = 0; bit < 65; ++bit) {
        const bool carry = (remainder & topBit) != 0;
        remainder <<= 1;
        const bool one = carry || remainder >= divisor;
        if (one)
            remainder -= divisor;
        quotient.high = quotient.high << 1 | quotient.low >> 63;
        quotient.low = quotient.low << 1 | (one ? 1 : 0);
    }
    // One more place for a sticky bit: any remainder lies strictly between two quotients.
    quotient.high = quotient.high << 1 | quotient.low >> 63;
    quotient.low = quotient.low << 1 | (remainder != 0 ? 1 : 0);
    return roundWide(quotient, a.exponent - b.exponent - 66);
}

Extended extendedAdd(Extended a, Extended b) {
    if (a.significand == 0)
        return b;
    if (b.significand == 0)
        return a;
    if (a.exponent < b.exponent)
        std::swap(a, b);
    const int apart = a.exponent - b.exponent;
    // b is below 2^(b.exponent + 64), so from 65 places apart on it stays under half a unit in
    // the last place of a and cannot change it.
    if (apart > 64)
        return a;
    // The common case of a long sum, taken without the wide intermediate.
    if (apart < 64) {
        std::uint64_t significand = 0;
        if (addBelowTop(a.significand, alignedTo(b.significand, apart), significand))
            return {significand, a.exponent};
    }
    Wide sum{0, a.significand};
    if (apart == 64)
        sum = {a.significand, 0};
    else if (apart > 0)
        sum = {a.significand >> (64 - apart), a.significand << apart};
    sum.low += b.significand;
    if (sum.low < b.significand)
        ++sum.high;
    return roundWide(sum, b.exponent);
}

std::uint64_t extendedTrunc(Extended value) {
    if (value.significand == 0 || value.exponent <= -64)
        return 0;
    if (value.exponent > 0)
        return std::numeric_limits<std::uint64_t>::max();
    return value.significand >> -value.exponent;
}

Extended extendedSumOfMagnitudes(const std::array<Extended, 129> &terms, const std::int8_t *values,
                                 std::size_t count) {
    int coarsest = std::numeric_limits<int>::min();
    int finest = std::numeric_limits<int>::max();
    for (const Extended &term : terms) {
        if (term.significand != 0) {
            coarsest = std::max(coarsest, term.exponent);
            finest = std::min(finest, term.exponent);
        }
    }
    // Once the sum's exponent is at least every term's, each addition keeps it until a carry
    // out of the top bit: with the terms aligned to it once, an addition is one add and a
    // rounding. A carry is added the general way, and the terms are aligned again.
    std::array<Aligned, 129> aligned{};
    Extended sum;
    std::size_t i = 0;
    while (i < count) {
        if (sum.significand == 0 || sum.exponent < coarsest || sum.exponent - finest > 63) {
            sum = extendedAdd(sum, terms[magnitude(values[i++])]);
            continue;
        }
        for (std::size_t m = 0; m < terms.size(); ++m)
            aligned[m] = terms[m].significand == 0
                             ? Aligned{}
                             : alignedTo(terms[m].significand, sum.exponent - terms[m].exponent);
        for (std::uint64_t next = 0; i < count; ++i) {
            if (!addBelowTop(sum.significand, aligned[magnitude(values[i])], next))
                break;
            sum.significand = next;
        }
        if (i < count)
            sum = extendedAdd(sum, terms[magnitude(values[i++])]);
    }
    return sum;
}

} // namespace warbler
