// Writes the bundled demo module: a short original tune in A minor with melody, bass, a pad
// and a drum track on the fourth channel, looping and one-shot samples, and the effects the
// converter handles (set volume, volume slides, fine slides, speed, pattern break); or with
// --effects the bundled sound effects, one a pattern: a jump and a coin on the third channel,
// an explosion on the fourth (the noise channel).
//   make-demo-mod [--effects] OUTPUT.mod
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/mod_builder.h"
#include "util/command_line.h"

using namespace warbler::modbuild;

namespace {

// Amiga periods, octaves 1 to 3, from C.
constexpr std::array<std::uint16_t, 36> periods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// A note by name-free index: octave 1..3, semitone 0..11 from C.
std::uint16_t pitch(int octave, int semitone) {
    return periods[(octave - 1) * 12 + semitone];
}

constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;

std::vector<std::int8_t> wave(std::size_t length, double (*shape)(double), double amplitude) {
    std::vector<std::int8_t> data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<std::int8_t>(
            std::lround(amplitude * shape(static_cast<double>(i) / length)));
    return data;
}

std::vector<std::int8_t> twice(std::vector<std::int8_t> data) {
    const std::size_t length = data.size();
    for (std::size_t i = 0; i < length; ++i)
        data.push_back(data[i]);
    return data;
}

double square(double t) {
    return t < 0.5 ? 1.0 : -1.0;
}
double saw(double t) {
    return 2.0 * t - 1.0;
}
double triangle(double t) {
    return t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
}

void samples(Song &song) {
    // The looping samples repeat their second half; a repeat offset of 0 would make the
    // converter treat them as one-shot samples.
    song.samples[0] = {"Lead square", 48, 16, 16, twice(wave(32, square, 100))};
    song.samples[1] = {"Bass saw", 64, 32, 32, twice(wave(64, saw, 120))};
    song.samples[2] = {"Kick drum", 64, 0, 1, noiseBurst(1200, 127, 1.5)};
    song.samples[3] = {"Hi-hat", 40, 0, 1, noiseBurst(400, 100, 2)};
    song.samples[4] = {"Pad triangle", 56, 16, 16, twice(wave(32, triangle, 110))};
    song.samples[6] = {"made by make-demo-mod", 0, 0, 1, {}};
}

// Bass on channel 1 and drums on channel 3, the same in every pattern.
void rhythm(Song &song, std::size_t p, const std::array<int, 4> &roots) {
    for (std::size_t bar = 0; bar < 4; ++bar) {
        for (std::size_t beat = 0; beat < 16; beat += 4) {
            const std::size_t row = bar * 16 + beat;
            song.at(p, row, 1) = {pitch(1, roots[bar]), 2, 0, 0};
            song.at(p, row, 3) = {beat % 8 == 0 ? pitch(2, C) : pitch(3, C),
                                  beat % 8 == 0 ? std::uint8_t{3} : std::uint8_t{4}, 0, 0};
        }
    }
}

void melody(Song &song, std::size_t p, const std::array<std::pair<int, int>, 16> &notes) {
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (notes[i].first != 0)
            song.at(p, i * 4, 0) = {pitch(notes[i].first, notes[i].second), 1, 0, 0};
}

Song demo() {
    Song song;
    song.name = "Warbler demo tune";
    samples(song);
    const std::array<int, 4> progression = {A, F, C, G};

    // Pattern 0: the rhythm alone, with a pad fading in by volume slides.
    rhythm(song, 0, progression);
    song.at(0, 0, 0) = {0, 0, 0x0F, 6};
    song.at(0, 0, 2) = {pitch(2, A), 5, 0x0C, 8};
    for (std::size_t row = 1; row < 32; ++row)
        song.at(0, row, 2) = {0, 0, 0x0A, 0x20};
    song.at(0, 32, 2) = {pitch(2, F), 5, 0x0C, 40};
    song.at(0, 48, 2) = {pitch(2, C), 5, 0, 0};
    for (std::size_t row = 52; row < 64; ++row)
        song.at(0, row, 2) = {0, 0, 0x0A, 0x02};

    // Pattern 1: the tune.
    rhythm(song, 1, progression);
    melody(song, 1,
           {{{2, A},
             {3, C},
             {3, E},
             {3, C},
             {2, A},
             {3, C},
             {3, F},
             {3, E},
             {3, E},
             {3, D},
             {3, C},
             {2, B},
             {3, D},
             {0, 0},
             {2, B},
             {2, G}}});
    song.at(1, 52, 0).effect = 0x0C;
    song.at(1, 52, 0).parameter = 32;
    for (std::size_t bar = 0; bar < 4; ++bar)
        song.at(1, bar * 16, 2) = {pitch(2, progression[bar] + 4 > 11 ? E : progression[bar] + 4),
                                   5, 0, 0};

    // Pattern 2: the answer, quicker, with fine slides.
    rhythm(song, 2, progression);
    song.at(2, 0, 2) = {0, 0, 0x0F, 5};
    melody(song, 2,
           {{{3, E},
             {3, G},
             {3, A},
             {3, G},
             {3, F},
             {3, E},
             {3, D},
             {3, C},
             {3, E},
             {3, D},
             {3, C},
             {2, B},
             {2, A},
             {2, B},
             {3, C},
             {3, D}}});
    for (std::size_t row = 0; row < 64; row += 4) {
        song.at(2, row + 1, 0) = {0, 0, 0x0E, 0xB4};
        song.at(2, row + 2, 0) = {0, 0, 0x0E, 0xA2};
    }

    // Pattern 3: the ending, slower, cut short by a pattern break.
    rhythm(song, 3, {A, G, A, A});
    song.at(3, 0, 2) = {pitch(2, A), 5, 0x0F, 8};
    melody(song, 3,
           {{{3, C},
             {2, B},
             {2, A},
             {2, G},
             {2, A},
             {0, 0},
             {3, C},
             {3, E},
             {3, A},
             {0, 0},
             {0, 0},
             {0, 0},
             {0, 0},
             {0, 0},
             {0, 0},
             {0, 0}}});
    for (std::size_t row = 33; row < 48; ++row)
        song.at(3, row, 0) = {0, 0, 0x0A, 0x04};
    song.at(3, 47, 2) = {0, 0, 0x0D, 0};

    song.songLength = 5;
    song.restartPosition = 1;
    song.order = {0, 1, 2, 1, 3};
    return song;
}

} // namespace

// The sound effects, one a pattern, each ended by a note cut and a break.
Song effects() {
    Song song;
    song.name = "Warbler sound effects";
    song.samples[0] = {"Blip square", 64, 16, 16, twice(wave(32, square, 100))};
    song.samples[1] = {"Explosion", 64, 0, 1, noiseBurst(4000, 127, 1.0)};
    song.samples[6] = {"made by make-demo-mod", 0, 0, 1, {}};
    song.songLength = 3;
    song.order = {0, 1, 2};
    // Pattern 0, a jump: a rising run of four notes, two ticks each.
    const int jump[] = {C, E, G, C};
    for (std::size_t row = 0; row < 4; ++row)
        song.at(0, row, 2) = {pitch(row < 3 ? 2 : 3, jump[row]), 1, 0, 0};
    song.at(0, 0, 0) = {0, 0, 0x0F, 2};
    song.at(0, 4, 2) = {0, 0, 0x0C, 0};
    song.at(0, 5, 2) = {0, 0, 0x0D, 0};
    // Pattern 1, a coin: two high notes.
    song.at(1, 0, 0) = {0, 0, 0x0F, 3};
    song.at(1, 0, 2) = {pitch(3, B), 1, 0, 0};
    song.at(1, 1, 2) = {0, 0, 0x0C, 48};
    song.at(1, 2, 2) = {static_cast<std::uint16_t>(pitch(3, E) / 2), 1, 0, 0};
    song.at(1, 5, 2) = {0, 0, 0x0C, 0};
    song.at(1, 6, 2) = {0, 0, 0x0D, 0};
    // Pattern 2, an explosion: noise that fades.
    song.at(2, 0, 0) = {0, 0, 0x0F, 2};
    song.at(2, 0, 3) = {pitch(1, C), 2, 0, 0};
    for (std::size_t row = 1; row < 12; ++row)
        song.at(2, row, 3) = {0, 0, 0x0A, 0x05};
    song.at(2, 12, 3) = {0, 0, 0x0C, 0};
    song.at(2, 13, 3) = {0, 0, 0x0D, 0};
    return song;
}

int main(int argc, char **argv) {
    constexpr std::string_view program = "make-demo-mod";
    const bool effectsWanted = argc == 3 && std::string_view(argv[1]) == "--effects";
    if (argc != 2 && !effectsWanted) {
        warbler::sayError(program, "usage: make-demo-mod [--effects] OUTPUT.mod");
        return warbler::usageErrorStatus;
    }
    const char *name = argv[argc - 1];
    const std::vector<std::uint8_t> bytes = build(effectsWanted ? effects() : demo());
    std::FILE *out = std::fopen(name, "wb");
    const bool written =
        out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        warbler::sayError(program, std::string(name) + ": " + std::strerror(errno));
        return 1;
    }
    return 0;
}
