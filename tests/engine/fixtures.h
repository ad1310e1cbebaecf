// Shared test fixtures: a scratch folder, whole-file reads and writes, and a small song.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <vector>

#include "tools/mod_builder.h"

namespace warbler::testing {

// A fresh folder below the system's temporary folder, removed at the end of the test.
// Without one the test program stops: its files would otherwise land somewhere else.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "warbler-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::fprintf(stderr, "cannot make a scratch folder %s: %s\n", pattern.c_str(),
                         std::strerror(errno));
            std::abort();
        }
        path = pattern;
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    std::string file(const std::string &name) const { return (path / name).string(); }
};

inline void writeFile(const std::string &name, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readFile(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string readText(const std::string &name) {
    const std::vector<std::uint8_t> bytes = readFile(name);
    return {bytes.begin(), bytes.end()};
}

// The song as a module file in the folder.
inline void writeSong(const ScratchDir &dir, const std::string &name, const modbuild::Song &song) {
    writeFile(dir.file(name), modbuild::build(song));
}

// A UNIX socket bound at `name`, as its descriptor: it exists, but no open() of it
// succeeds, not even for root.
inline int bindSocket(const std::string &name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "cannot bind a socket at %s: %s\n", name.c_str(),
                     std::strerror(errno));
        std::abort();
    }
    return fd;
}

// The names in the folder, sorted: what a test left there, temporary files included.
inline std::vector<std::string> folderEntries(const ScratchDir &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two patterns with a few notes of a looping and a one-shot sample, and a full 20-byte name.
inline modbuild::Song smallSong() {
    modbuild::Song song;
    song.name = "Twenty byte song nam";
    song.samples[0] = {"looping lead", 64, 8, 8, std::vector<std::int8_t>(64, 40)};
    song.samples[1] = {"one-shot drum", 48, 0, 1, std::vector<std::int8_t>(32, -20)};
    song.songLength = 3;
    song.restartPosition = 1;
    song.order = {0, 1, 0};
    song.at(0, 0, 0) = {428, 1, 0x0F, 4};
    song.at(0, 2, 1) = {214, 2, 0x0C, 32};
    song.at(0, 4, 3) = {856, 2, 0, 0};
    song.at(0, 8, 0) = {0, 0, 0x0A, 0x03};
    song.at(1, 0, 2) = {113, 1, 0x0E, 0xA1};
    song.at(1, 16, 3) = {0, 0, 0x0D, 0};
    return song;
}

// Module channel 0 holds a note of a looping square wave every eight rows, period 428: the
// PSG plays it on tone 1 with divider 239 (468 Hz), the original loops one 32-byte cycle
// of it (about 260 Hz). The other channels are silent.
inline modbuild::Song squareWaveSong() {
    modbuild::Song song = smallSong();
    song.samples[0] = {"square", 64, 16, 16, {}};
    for (int i = 0; i < 64; ++i)
        song.samples[0].data.push_back(static_cast<std::int8_t>(i % 32 < 16 ? 100 : -100));
    song.songLength = 2;
    song.order = {0, 1};
    song.patterns.clear();
    for (std::size_t pattern = 0; pattern < 2; ++pattern)
        for (std::size_t row = 0; row < 64; row += 8)
            song.at(pattern, row, 0) = {428, 1, 0, 0};
    return song;
}

// Polls `done` every 2 ms until it holds or twenty seconds pass; returns whether it held.
// The time only ends a wait for what never comes: a loaded machine may take seconds.
template <typename Condition> bool waitFor(Condition done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Patterns 0 to `highestPattern`, each played once and each with a note: 62 patterns fit
// below the ROM header with the default output options, 63 are 275 bytes too many.
inline modbuild::Song songOfPatterns(std::uint8_t highestPattern) {
    modbuild::Song song;
    song.name = "size test";
    song.samples[0] = {"lead", 64, 8, 8, std::vector<std::int8_t>(64, 40)};
    song.songLength = static_cast<std::uint8_t>(highestPattern + 1);
    for (std::uint8_t p = 0; p <= highestPattern; ++p) {
        song.order[p] = p;
        song.at(p, 0, 0) = {static_cast<std::uint16_t>(200 + p), 1, 0, 0};
    }
    return song;
}

// Patterns 0 to `highestPattern` with a note and a set volume in every cell, drawn from a
// small linear congruential generator: nothing repeats for the extended format to share, so
// that 80 patterns make an extended song far larger than the room below the ROM header.
inline modbuild::Song denseSong(std::uint8_t highestPattern) {
    modbuild::Song song = songOfPatterns(highestPattern);
    std::uint32_t state = 1;
    for (std::uint8_t p = 0; p <= highestPattern; ++p)
        for (std::size_t row = 0; row < 64; ++row)
            for (std::size_t channel = 0; channel < 4; ++channel) {
                state = state * 1103515245u + 12345u;
                song.at(p, row, channel) = {static_cast<std::uint16_t>(113 + (state >> 16) % 743),
                                            1, 0xC, static_cast<std::uint8_t>(state >> 8 & 0x3F)};
            }
    return song;
}

// Where CTest put the programs.
// The bytes under each label of an assembly text ("NAME:" or "NAME::" at a line's start),
// from the decimal numbers of its ".db" and ".dw" lines (words low byte first), indented or
// not: the song data and the effects of warbler-bank's and warbler-convert's files.
inline std::map<std::string, std::vector<std::uint8_t>> labelledBytes(const std::string &source) {
    std::map<std::string, std::vector<std::uint8_t>> bytes;
    std::istringstream in(source);
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != ' ' && line[0] != ';' && line.back() == ':') {
            current = line.substr(0, line.find(':'));
            continue;
        }
        std::string_view text = line;
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        const bool words = text.starts_with(".dw ");
        if ((!words && !text.starts_with(".db ")) || current.empty())
            continue;
        std::istringstream numbers{std::string(text.substr(4))};
        for (std::string number; std::getline(numbers, number, ',');) {
            const unsigned long value = std::strtoul(number.c_str(), nullptr, 10);
            bytes[current].push_back(static_cast<std::uint8_t>(value & 0xFF));
            if (words)
                bytes[current].push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    return bytes;
}

inline std::string binaryDir() {
    const char *dir = std::getenv("WARBLER_BINARY_DIR");
    return dir != nullptr ? dir : ".";
}

inline std::string sourceDir() {
    return WARBLER_SOURCE_ROOT;
}

} // namespace warbler::testing
