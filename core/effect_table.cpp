/*
 * Holds two constant tables, both built while compiling, and hands them out through two accessors.
 * One gives each loss its line of text, the other gives each cell effect its fate in the standard
 * conversion. Both are plain arrays indexed by an enum's numeric value, so a lookup is a single
 * array access with no search. The two meet in the loss values stored with an effect, which a
 * reader turns into text through the first table. Nothing here changes at run time, so no call has
 * to come before another.
 */
#include "core/effect_table.h"

#include <algorithm>

namespace warbler {

namespace {

// The order must be that of LostEffect, since the enum value is the index: breakTarget is 10 and
// so finds "Dxx break to a row other than 0". Nothing checks the order, so a new loss needs its
// name at the same place here as in the enum.
constexpr std::array<std::string_view, lostEffectCount> lostEffectNames = {
    "0xy arpeggio",
    "1xx portamento up",
    "2xx portamento down",
    "3xx/5xy tone portamento",
    "4xy/6xy vibrato",
    "7xy tremolo",
    "8xx/E8x panning",
    "9xx sample offset",
    "Axy/5xy/6xy volume slide with both x and y",
    "Bxx position jump",
    "Dxx break to a row other than 0",
    "E1x/E2x fine portamento",
    "E3x glissando",
    "E4x/E7x vibrato or tremolo waveform",
    "E5x finetune",
    "E6x pattern loop",
    "E9x retrigger",
    "ECx note cut",
    "EDx note delay",
    "EEx pattern delay",
    "EFx invert loop",
    "F00 speed 0",
    "Fxx tempo above 31",
    "notes below the lowest PSG tone (period above 1832)",
};
// A name missing from the list would leave the last slot an empty string, which the first
// condition catches; a name too many already fails to compile. The longest name now, the one for
// low notes, has 51 characters.
static_assert(std::ranges::all_of(lostEffectNames,
                                  [](std::string_view n) { return !n.empty() && n.size() <= 52; }));

// Fills the loss pair of an entry. With one argument the second slot becomes the end mark, so
// losing(L::vibrato) gives {vibrato, count}. Entries that lose nothing leave the pair out and keep
// the member's default of two end marks.
constexpr std::array<LostEffect, 2> losing(LostEffect first,
                                           LostEffect second = LostEffect::count) {
    return {first, second};
}

// Starts from blank entries and fills one slot per effect, so the order of the set calls does not
// matter. The losses need their L:: prefix because both enums have names such as arpeggio and
// vibrato, and the bare name means the cell effect.
constexpr EffectTable makeStandardTable() {
    EffectTable t{};
    // A second call for the same effect replaces the first entry without any message.
    const auto set = [&t](CellEffect effect, EffectEntry entry) {
        t[static_cast<std::size_t>(effect)] = entry;
    };
    using enum CellEffect;
    using L = LostEffect;
    constexpr Carriage carried = Carriage::carried;
    // An entry that is partly carried or dropped names at least one loss; a carried or noSound one
    // names none. For 5xy with only x or y set, the slide survives and tonePortamento alone is
    // counted. With both set nothing survives, so that entry is dropped and counts doubleSlide
    // too.
    constexpr Carriage partly = Carriage::partlyCarried;
    constexpr Carriage dropped = Carriage::dropped;
    // The 5xy entry spells these words out again inside its longer sentence, because a string_view
    // cannot be joined to a literal there. A change of wording belongs in both places.
    constexpr std::string_view startsAtOnce =
        "a note in the cell starts at once at its own pitch, without the slide to it";
    // Shared by 8xx and E8x, which also count under the same loss line.
    constexpr std::string_view oneOutput =
        "the PSG has one output, and Game Gear stereo is one mask for the whole song";

    set(none, {"000", "no effect", carried, "nothing to carry"});
    set(arpeggio, {"0xy", "arpeggio", dropped, "the base note plays alone", losing(L::arpeggio)});
    set(portamentoUp,
        {"1xx", "portamento up", dropped, "the note keeps its pitch", losing(L::portamentoUp)});
    set(portamentoDown,
        {"2xx", "portamento down", dropped, "the note keeps its pitch", losing(L::portamentoDown)});
    set(tonePortamento,
        {"3xx", "tone portamento", dropped, startsAtOnce, losing(L::tonePortamento)});
    set(vibrato, {"4xy", "vibrato", dropped, "the note keeps a steady pitch", losing(L::vibrato)});
    set(tonePortamentoVolumeSlide,
        {"5xy", "tone portamento with volume slide", partly,
         "the volume slide is carried as Axy's; a note in the cell starts at once at its own "
         "pitch, without the slide to it",
         losing(L::tonePortamento)});
    set(tonePortamentoDoubleSlide,
        {"5xy", "tone portamento with volume slide, x and y both set", dropped,
         "a volume slide with x and y both set is ignored, and a note in the cell starts at once",
         losing(L::tonePortamento, L::doubleSlide)});
    set(vibratoVolumeSlide,
        {"6xy", "vibrato with volume slide", partly,
         "the volume slide is carried as Axy's; the vibrato is lost", losing(L::vibrato)});
    set(vibratoDoubleSlide,
        {"6xy", "vibrato with volume slide, x and y both set", dropped,
         "a volume slide with x and y both set is ignored, and the vibrato is lost",
         losing(L::vibrato, L::doubleSlide)});
    set(tremolo, {"7xy", "tremolo", dropped, "the volume stays steady", losing(L::tremolo)});
    set(panning, {"8xx", "panning", dropped, oneOutput, losing(L::panning)});
    set(sampleOffset, {"9xx", "sample offset", dropped,
                       "the note starts as any other: a PSG tone has no sample data to start into",
                       losing(L::sampleOffset)});
    set(volumeSlide, {"Axy", "volume slide", carried,
                      "x up or y down a tick, over the row's ticks after the first; heard from "
                      "the next row"});
    set(doubleVolumeSlide, {"Axy", "volume slide, x and y both set", dropped,
                            "ignored, where players slide up by x", losing(L::doubleSlide)});
    set(positionJump, {"Bxx", "position jump", dropped, "the song plays on with the next position",
                       losing(L::positionJump)});
    set(setVolume,
        {"Cxx", "set volume", carried, "from this row on, where the channel plays a sample"});
    set(patternBreak, {"D00", "pattern break", carried,
                       "the pattern ends after this row, and the next position starts at row 0"});
    set(breakToRow, {"Dxy", "pattern break to a row", partly,
                     "the pattern ends after this row, but the next position starts at row 0, "
                     "not at row 10x + y",
                     losing(L::breakTarget)});
    set(filter, {"E0x", "Amiga filter", Carriage::noSound,
                 "it switches the Amiga's output filter, which players leave out too"});
    set(finePortamentoUp, {"E1x", "fine portamento up", dropped, "the note keeps its pitch",
                           losing(L::finePortamento)});
    set(finePortamentoDown, {"E2x", "fine portamento down", dropped, "the note keeps its pitch",
                             losing(L::finePortamento)});
    set(glissando, {"E3x", "glissando", dropped, "the tone portamento it rounds is lost anyway",
                    losing(L::glissando)});
    set(vibratoWaveform, {"E4x", "vibrato waveform", dropped,
                          "the vibrato it shapes is lost anyway", losing(L::waveform)});
    set(finetune, {"E5x", "finetune", dropped, "the note's pitch comes from its period alone",
                   losing(L::finetune)});
    set(patternLoop,
        {"E6x", "pattern loop", dropped, "the rows play once", losing(L::patternLoop)});
    set(tremoloWaveform, {"E7x", "tremolo waveform", dropped,
                          "the tremolo it shapes is lost anyway", losing(L::waveform)});
    set(finePanning, {"E8x", "panning", dropped, oneOutput, losing(L::panning)});
    set(retrigger, {"E9x", "retrigger", dropped, "the note is struck once", losing(L::retrigger)});
    set(fineVolumeSlideUp,
        {"EAx", "fine volume slide up", carried, "x up at once; heard from the next row"});
    set(fineVolumeSlideDown,
        {"EBx", "fine volume slide down", carried, "x down at once; heard from the next row"});
    set(noteCut, {"ECx", "note cut", dropped, "the note sounds on as if it were not cut",
                  losing(L::noteCut)});
    set(noteDelay,
        {"EDx", "note delay", dropped, "the note starts with its row", losing(L::noteDelay)});
    set(patternDelay, {"EEx", "pattern delay", dropped, "the row lasts its own ticks only",
                       losing(L::patternDelay)});
    set(invertLoop, {"EFx", "invert loop", dropped, "a PSG tone has no sample loop to change",
                     losing(L::invertLoop)});
    set(setSpeed, {"F01-F1F", "set speed", carried,
                   "ticks per row from this row on, carried on into the next pattern by number, "
                   "not by song order"});
    set(setTempo,
        {"F20-FFF", "set tempo", dropped,
         "the song keeps 125 beats a minute, a tick every 50th of a second", losing(L::tempo)});
    set(speedZero,
        {"F00", "speed 0", dropped, "ignored: the speed stays as it was", losing(L::speedZero)});
    return t;
}

// Being constexpr, the table is ready before any code runs, so other static initialisers can read
// it.
constexpr EffectTable standardTable = makeStandardTable();
// Stops the build when an effect in the table's range has no set call, since its texts would still
// be empty. The carriage and the losses are not checked: a forgotten loss compiles.
static_assert(std::ranges::all_of(standardTable, [](const EffectEntry &e) {
    return !e.notation.empty() && !e.name.empty() && !e.how.empty();
}));

} // namespace

// `lost` must be a real loss. The end mark LostEffect::count would index one past the last name,
// so a reader of an entry's pair has to stop at it before asking for a name.
std::string_view lostEffectName(LostEffect lost) {
    return lostEffectNames[static_cast<std::size_t>(lost)];
}

// The reference stays valid for the whole program, as do the texts in it, which are literals. A
// copy can be altered to describe another conversion without touching this one.
const EffectTable &standardEffectTable() {
    return standardTable;
}

} // namespace warbler
