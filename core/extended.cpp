#include "core/extended.h"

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

} // namespace warbler
