// Module reader: the header tables of a four-channel MOD module and the loudness of its
// samples, read once at start-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/song_layout.h"
#include "options/options.h"
#include "util/files.h"
#include "util/text.h"

namespace warbler {

// The module file: pattern p (64 rows of 4 cells of 4 bytes) at 1084 + 1024 p, after the
// header tables; the sample data follows the highest pattern.
inline constexpr std::uint32_t patternDataStart = 1084;
inline constexpr std::uint32_t patternBytes = 1024;

// Offset of pattern `pattern` in the module file.
constexpr std::uint32_t patternOffset(std::size_t pattern) {
    return patternDataStart + patternBytes * static_cast<std::uint32_t>(pattern);
}

// Only a sample's start is measured: at most this many bytes, and never its last byte. Every
// measured volume, and so every converted file, depends on this value.
inline constexpr std::size_t loudnessWindowBytes = 2595;

// A restartPosition of 127: the song starts again from its first position.
inline constexpr std::uint8_t restartFromStart = 127;

struct SampleInfo {
    std::array<std::uint8_t, 22> name{}; // as stored, zero bytes kept
    std::uint8_t defaultVolume = 0;      // 0..15
    std::uint16_t repeatOffset = 0;      // in words, as stored; 0 = one-shot sample
    std::uint32_t lengthBytes = 0;       // stored word count times 2
    friend bool operator==(const SampleInfo &, const SampleInfo &) = default;
};

struct Module {
    std::string fileName; // exactly as opened
    std::array<std::uint8_t, 20> songName{};
    std::array<char, 4> tag{' ', ' ', ' ', ' '};
    std::uint8_t songLength = 0;                           // 0..128
    std::uint8_t restartPosition = 0;                      // 0..127; 127 = from the first position
    std::uint16_t highestPattern = 0;                      // 0..127
    std::array<std::uint8_t, songOrderBytes> orderTable{}; // entries 0..127 from the file, 128 = 0
    std::array<SampleInfo, sampleCount> samples{};
    friend bool operator==(const Module &, const Module &) = default;
};

// A place in the song, in the module's terms whatever plays it: `position` indexes the order
// list, `pattern` is the pattern number there, and `row` (0..63) the row of that pattern.
struct SongPlace {
    std::uint8_t position = 0;
    std::uint8_t pattern = 0;
    std::uint8_t row = 0;
    friend bool operator==(const SongPlace &, const SongPlace &) = default;
};

enum class LoadResult { ok, cannotOpen, corrupt, unknownTag };

// Fills `module` from the file and replaces the 31 sample volumes of `options` by the
// loudness measured from the sample data. A failed seek or read makes the file corrupt;
// the tag is looked at only when every read succeeded.
LoadResult loadModule(std::string_view fileName, Module &module, OptionSet &options);

// loadModule reading the file only once: its bytes as far as a module reaches (as
// readModuleBytes reads them) into `bytes`, and the module from those, with loadModule's
// results; `bytes` is empty unless the result is ok.
LoadResult loadModuleKeepingBytes(std::string_view fileName, Module &module, OptionSet &options,
                                  std::vector<std::uint8_t> &bytes);

// loadModule from a file just opened (in memory too), which it closes; `fileName` is the
// name the module goes by. Never cannotOpen.
LoadResult readModule(ByteFile &file, std::string_view fileName, Module &module,
                      OptionSet &options);

// No read of a module reaches past this many bytes: the patterns up to number 127, then 31
// samples of the longest length, of which only the first bytes are read.
inline constexpr std::uint32_t moduleReachBytes =
    patternDataStart + patternBytes * 128 + sampleCount * 131070u;

// The module file's bytes as far as moduleReachBytes, however large the file is: what every
// reader of a module's patterns and samples takes. False as readWholeFile.
bool readModuleBytes(std::string_view fileName, std::vector<std::uint8_t> &bytes,
                     int *error = nullptr);

// min(255, trunc(v / 64 * 255)): a MOD volume (0..64) on the 0..255 scale.
std::uint8_t scaleVolume(std::uint8_t volume);

// About 5/12 of the average magnitude of the signed bytes, 0..15, in 64-bit-significand
// arithmetic. Needs at least one byte.
std::uint8_t measureLoudness(const std::int8_t *values, std::size_t count);

// The two message lines for a failed load (the second may be empty).
MessageLines loadFailureMessage(LoadResult result, const Module &module);

// The same for a command-line program: the tag as printableText shows code page 437, since a
// terminal would take its bytes above 126 for UTF-8.
MessageLines commandLineLoadFailureMessage(LoadResult result, const Module &module);

// The 20 characters of the song name as the assembly file and the header show them: a zero
// byte as a blank, every other byte as it is.
std::string songNameText(const Module &module);

} // namespace warbler
