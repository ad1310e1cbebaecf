// Extended arithmetic in integers: non-negative binary numbers with a 64-bit significand, each
// operation rounded once to the nearest such number, ties to even, as the x87 extended format
// rounds. The loudness measurement depends on that rounding in its last bit, and a long double
// has this format on x86 only, so the engine carries it in plain integers instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace warbler {

// significand * 2^exponent; the significand's top bit is set, or the whole value is 0. The
// exponent is not limited: the conversion's numbers stay far from the format's range ends.
struct Extended {
    std::uint64_t significand = 0;
    int exponent = 0;
};

// The integer `value`, exactly.
Extended extendedOf(std::uint64_t value);

// a * b, rounded.
Extended extendedMul(Extended a, Extended b);

// a / b, rounded; b must not be 0.
Extended extendedDiv(Extended a, Extended b);

// a + b, rounded.
Extended extendedAdd(Extended a, Extended b);

// The sum of terms[|x|] over the `count` signed bytes x in order, from 0, each addition rounded
// as extendedAdd rounds it: what a loop of extendedAdd gives, in about half the time.
Extended extendedSumOfMagnitudes(const std::array<Extended, 129> &terms, const std::int8_t *values,
                                 std::size_t count);

// `value` truncated toward zero; values of 2^64 and above give 2^64 - 1.
std::uint64_t extendedTrunc(Extended value);

} // namespace warbler
