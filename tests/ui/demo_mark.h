// What the console demo's list writes to its terminal after each picture, before it tells
// through its pipe that it waits for a key: an operating system command no terminal knows.
// The tests read the terminal up to it, so that every byte is counted with the key it came of.
#pragma once

namespace warbler {

inline constexpr const char *listEndMark = "\x1b]7777;warbler-demo-ready\x07";

} // namespace warbler
