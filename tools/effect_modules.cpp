/*
 * Builds one small module per effect for the check to render. A table pairs each effect's name
 * with a function that writes its cells, and effectModules() runs each function on a fresh Song
 * that already holds the square sample and a length of one pattern. A case can therefore replace
 * any of these defaults, as the retrigger does with the sample and the jumps with the order. The
 * finished Song is then built into the bytes of a module file.
 */
#include "tools/effect_modules.h"

#include <functional>

#include "tools/mod_builder.h"

namespace warbler::effects {

namespace {

using modbuild::Song;

struct EffectCase {
    const char *name;
    std::function<void(Song &)> write;
};

// A looping 32-byte square wave: its level is the same over any part of a cycle, so that a
// level measured over a few milliseconds is the note's.
void square(Song &song) {
    // The loop is 16 words, the whole 32 bytes, so one cycle repeats without a seam.
    modbuild::Sample &s = song.samples[0];
    s = {"square", 64, 0, 16, {}};
    for (int i = 0; i < 32; ++i)
        s.data.push_back(static_cast<std::int8_t>(i < 16 ? 100 : -100));
}

// Cells read period, sample, effect, parameter, and at() takes pattern, row, channel. At speed 6 a
// slide acts on five of a row's six ticks, the first being left out.
const EffectCase cases[] = {
    {"0xy arpeggio",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x0, 0x47};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x0, 0x47};
     }},
    {"1xx portamento up",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x1, 0x04};
     }},
    {"2xx portamento down",
     [](Song &s) {
         s.at(0, 0, 0) = {254, 1};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x2, 0x06};
     }},
    {"E1x/E2x fine portamento",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // Fine slides act once a row: three rows up by 4 take 428 to 416, then four down by 6
         // take it to 440.
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0xE, static_cast<std::uint8_t>(r < 4 ? 0x14 : 0x26)};
     }},
    {"3xx tone portamento",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // The period here is the slide's target, not a new note. At 8 a tick, 40 a row, the 214
         // units from 428 are covered in the sixth row of sliding; parameter 0 keeps the speed.
         s.at(0, 2, 0) = {214, 0, 0x3, 0x08};
         for (int r = 3; r < 10; ++r)
             s.at(0, r, 0) = {0, 0, 0x3, 0};
     }},
    {"5xy portamento + volume slide",
     [](Song &s) {
         s.at(0, 0, 0) = {320, 1};
         s.at(0, 1, 0) = {428, 0, 0x3, 0x04};
         // The parameter of 5xy is the volume slide alone; the portamento goes on at the speed 3xx
         // set in row 1, so that row has to come first.
         for (int r = 2; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x5, 0x02};
     }},
    {"4xy vibrato (sine)",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x4, 0x48};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x4, 0};
     }},
    {"4xy vibrato, E41 ramp",
     [](Song &s) {
         // A cell holds one effect, so the waveform is chosen a row before the note that starts
         // the vibrato.
         s.at(0, 0, 0) = {0, 0, 0xE, 0x41};
         s.at(0, 1, 0) = {428, 1, 0x4, 0x48};
         for (int r = 2; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x4, 0};
     }},
    {"4xy vibrato, E42 square",
     [](Song &s) {
         s.at(0, 0, 0) = {0, 0, 0xE, 0x42};
         s.at(0, 1, 0) = {428, 1, 0x4, 0x48};
         for (int r = 2; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x4, 0};
     }},
    {"6xy vibrato + volume slide",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x4, 0x36};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x6, 0x02};
     }},
    {"7xy tremolo",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0x7, 0x48};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0x7, 0};
     }},
    {"Axy volume slide",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // Down 20 a row: 64, 44, 24, 4, then held at 0. The rows after it climb by 10 each, so
         // both directions and the lower limit are heard.
         for (int r = 1; r < 5; ++r)
             s.at(0, r, 0) = {0, 0, 0xA, 0x04};
         for (int r = 5; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0xA, 0x20};
     }},
    {"EAx/EBx fine volume",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         for (int r = 1; r < 8; ++r)
             s.at(0, r, 0) = {0, 0, 0xE, static_cast<std::uint8_t>(r < 5 ? 0xB8 : 0xA4)};
     }},
    {"Cxx set volume",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xC, 0x40};
         s.at(0, 2, 0) = {0, 0, 0xC, 0x10};
         s.at(0, 4, 0) = {0, 0, 0xC, 0x28};
         s.at(0, 6, 0) = {0, 0, 0xC, 0x04};
     }},
    {"E9x retrigger",
     [](Song &s) {
         s.samples[0].repeatOffsetWords = 0;
         // A repeat length of one word means no loop in this format, so the wave must be written
         // out: 20 cycles fill 640 bytes.
         s.samples[0].repeatLengthWords = 1;
         for (int i = 32; i < 640; ++i)
             s.samples[0].data.push_back(s.samples[0].data[static_cast<std::size_t>(i % 32)]);
         // It ends in silence, as a recorded sound does: libopenmpt lets a sample that stops
         // at a level glide down to 0 over some 10 ms, which would sound past the note's end.
         s.samples[0].data.resize(656, 0);
         s.at(0, 0, 0) = {428, 1, 0xE, 0x92};
         s.at(0, 2, 0) = {428, 1, 0xE, 0x93};
     }},
    {"ECx note cut",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xE, 0xC3};
         s.at(0, 2, 0) = {320, 1, 0xE, 0xC1};
         s.at(0, 4, 0) = {428, 1};
     }},
    {"EDx note delay",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         // The delays start one note in the middle of its row and the other on the last of its six
         // ticks.
         s.at(0, 2, 0) = {214, 1, 0xE, 0xD3};
         s.at(0, 4, 0) = {320, 1, 0xE, 0xD5};
     }},
    {"E6x pattern loop",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1};
         s.at(0, 1, 0) = {0, 0, 0xE, 0x60};
         s.at(0, 2, 0) = {214, 1};
         // Rows 1 to 3 play three times in all: once, then the two repeats asked for here.
         s.at(0, 3, 0) = {320, 1, 0xE, 0x62};
         s.at(0, 5, 0) = {254, 1};
     }},
    {"EEx pattern delay",
     [](Song &s) {
         // The row is held for two more rows' time, so the next note starts 18 ticks in instead of
         // 6.
         s.at(0, 0, 0) = {428, 1, 0xE, 0xE2};
         s.at(0, 1, 0) = {214, 1};
         s.at(0, 2, 0) = {320, 1};
     }},
    {"Dxx break to a row",
     [](Song &s) {
         s.songLength = 2;
         s.order = {0, 1};
         s.at(0, 0, 0) = {428, 1};
         s.at(0, 2, 0) = {0, 0, 0xD, 0x05};
         s.at(1, 5, 0) = {214, 1};
         s.at(1, 7, 0) = {320, 1};
     }},
    {"Bxx position jump",
     [](Song &s) {
         s.songLength = 3;
         s.order = {0, 1, 2};
         s.at(0, 0, 0) = {428, 1};
         // Jumps to the third position of the order and passes over pattern 1, which has no notes.
         s.at(0, 2, 0) = {0, 0, 0xB, 0x02};
         s.at(2, 0, 0) = {214, 1};
         s.at(2, 3, 0) = {320, 1};
     }},
    {"Fxx speed",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xF, 0x03};
         s.at(0, 2, 0) = {214, 1};
         s.at(0, 4, 0) = {320, 1, 0xF, 0x09};
         s.at(0, 6, 0) = {254, 1};
     }},
    {"Fxx BPM",
     [](Song &s) {
         // Parameters from 0x20 up set the BPM, lower ones the speed: 0x60 is 96 BPM, a tick of
         // about 26 ms instead of 20.
         s.at(0, 0, 0) = {428, 1, 0xF, 0x60};
         s.at(0, 2, 0) = {214, 1};
         s.at(0, 4, 0) = {320, 1};
     }},
    {"E5x finetune",
     [](Song &s) {
         s.at(0, 0, 0) = {428, 1, 0xE, 0x57};
         // The nibble is signed: 7 tunes the first note up, 0xC is -4 and tunes this one down.
         s.at(0, 2, 0) = {428, 1, 0xE, 0x5C};
         s.at(0, 4, 0) = {428, 1};
     }},
    {"a note carried across patterns",
     [](Song &s) {
         s.songLength = 2;
         s.order = {0, 1};
         s.at(0, 2, 0) = {428, 1, 0x4, 0x46};
         // The break sits on channel 1, so that the carried note's own channel has nothing but its
         // pitch effects.
         s.at(0, 4, 1) = {0, 0, 0xD, 0};
         s.at(1, 0, 0) = {0, 0, 0x4, 0};
         s.at(1, 1, 0) = {0, 0, 0x1, 0x03};
         s.at(1, 4, 0) = {0, 0, 0xD, 0};
     }},
};

} // namespace

std::vector<EffectModule> effectModules() {
    std::vector<EffectModule> modules;
    for (const EffectCase &c : cases) {
        Song song;
        song.name = "effect check";
        square(song);
        song.songLength = 1;
        song.at(0, 63, 3) = {};
        c.write(song);
        // Set after the case has run, since some cases change the length.
        song.restartPosition = song.songLength; // played once, then silent
        modules.push_back({c.name, modbuild::build(song)});
    }
    return modules;
}

} // namespace warbler::effects
