// The options as the settings file spells them: each byte field with its key and the words of
// the values the screens set. Shared by the settings file's reader and writer only.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "options/options.h"

namespace warbler::settings_fields {

struct Word {
    std::uint8_t value;
    std::string_view word;
};

// One byte of the OptionSet. A boolean field spells 0 and 1 as false and true; every value
// without a spelling is written as its number, so each of the 256 has one.
struct ByteField {
    std::string_view key;
    std::span<const Word> words;
    bool boolean = false;
    std::string_view comment; // after the value in the written file
};

inline constexpr std::array<Word, 2> vdpWords = {{{1, "none"}, {2, "write"}}};
inline constexpr std::array<Word, 2> callWords = {{{0, "main loop"}, {1, "vblank"}}};
inline constexpr std::array<Word, 2> noiseWords = {{{0, "periodic"}, {1, "white"}}};
inline constexpr std::array<Word, 3> methodWords = {
    {{0, "standard"}, {1, "channel 2"}, {2, "relative"}}};

inline constexpr ByteField vdpCode{"vdp_code", vdpWords, false,
                                   "\"write\" the VDP register code, or \"none\""};
inline constexpr ByteField playerCall{"player_call", callWords, false,
                                      "\"main loop\" or \"vblank\" (the IRQ handler)"};
inline constexpr ByteField equalVolumes{
    "change_equal_volumes", {}, true, "a repeated equal note 4 steps quieter"};
inline constexpr ByteField noLongNoise{
    "disable_noise_long_tones", {}, true, "noise only in the rows its notes start"};
inline constexpr ByteField stereo{"game_gear_stereo", {}, true, "write the stereo code"};
inline constexpr ByteField noiseType{"noise", noiseWords, false,
                                     "\"white\" or \"periodic\" on the noise channel"};
inline constexpr ByteField sampleVolume{"volume", {}, false, "0 to 15; 255 = not measured"};
inline constexpr ByteField noiseSource{
    "noise_source", {}, false, "the module channel the noise channel plays, 0 to 3"};
inline constexpr ByteField noiseMethod{"noise_frequencies", methodWords, false,
                                       "\"standard\", \"channel 2\" or \"relative\""};

// The switches of the [output] table with their fields, in the file's order.
struct Switch {
    const ByteField &field;
    std::uint8_t OptionSet::*member;
};
inline constexpr std::array<Switch, 5> switches = {{
    {vdpCode, &OptionSet::vdpCode},
    {playerCall, &OptionSet::playerCallMode},
    {equalVolumes, &OptionSet::changeEqualVolumes},
    {noLongNoise, &OptionSet::disableNoiseLongTones},
    {stereo, &OptionSet::gameGearStereo},
}};

inline constexpr std::string_view stereoMaskKey = "stereo_mask";
inline constexpr std::string_view nameKey = "name";
inline constexpr std::string_view semitonesKey = "semitones";
inline constexpr std::string_view centsKey = "cents";
inline constexpr std::string_view allKey = "all"; // [samples.all], [patterns.all]

} // namespace warbler::settings_fields
