// Key codes as the console delivers them; extended keys come as 0 and then the code.
#pragma once

#include <cstdint>

namespace warbler {

inline constexpr std::uint8_t keyCtrlC = 3;
inline constexpr std::uint8_t keyBackspace = 8;
inline constexpr std::uint8_t keyEnter = 13;
inline constexpr std::uint8_t keyEscape = 27;
inline constexpr std::uint8_t keyExtended = 0;
inline constexpr std::uint8_t keyUp = 72;
inline constexpr std::uint8_t keyDown = 80;
inline constexpr std::uint8_t keyLeft = 75;
inline constexpr std::uint8_t keyRight = 77;
inline constexpr std::uint8_t keyHome = 71;
inline constexpr std::uint8_t keyEnd = 79;
inline constexpr std::uint8_t keyDelete = 83;
inline constexpr std::uint8_t keyPageUp = 73;
inline constexpr std::uint8_t keyPageDown = 81;
inline constexpr std::uint8_t keyF1 = 59;
inline constexpr std::uint8_t keyF2 = 60;
inline constexpr std::uint8_t keyF5 = 63;

// True for Esc and Ctrl-C, which are the same key everywhere.
inline bool isEscapeKey(std::uint8_t key) {
    return key == keyEscape || key == keyCtrlC;
}

// One key as a screen acts on it: an ordinary code, or the second code of an extended key.
struct KeyPress {
    std::uint8_t code = 0;
    bool extended = false;
    friend bool operator==(const KeyPress &, const KeyPress &) = default;
};

// Reads one key, blocking: the two codes of an extended key become one press.
KeyPress readKeyPress();

// Discards the codes already waiting, waits for one key, discards what follows it (the second
// code of an extended key) and returns the code read.
std::uint8_t waitKey();

} // namespace warbler
