/*
 * Derives the extended format's effect table from the standard one: a copy is taken, the entries
 * of the effects this format plays are overwritten, and the result is kept for later callers. An
 * effect not named here keeps its standard entry, so a change to the standard table shows through
 * for it.
 */
#include "extended/effect_table.h"

#include <string_view>

namespace warbler::extended {

namespace {

EffectTable makeTable() {
    EffectTable table = standardEffectTable();
    // Replaces the three fields together, so that no loss named by the standard entry stays beside
    // an effect now marked as carried.
    const auto carry = [&table](CellEffect effect, std::string_view how) {
        EffectEntry &e = table[static_cast<std::size_t>(effect)];
        e.carriage = Carriage::carried;
        e.how = how;
        e.lost = {LostEffect::count, LostEffect::count};
    };
    carry(CellEffect::arpeggio, "the note and the notes x and y semitones up, by the tick");
    carry(CellEffect::portamentoUp, "the divider slides up each tick after the first, to B-3");
    carry(CellEffect::portamentoDown, "the divider slides down each tick after the first, to C-1");
    carry(CellEffect::tonePortamento, "the divider slides to the note's each tick, stopping on it");
    carry(CellEffect::vibrato, "the divider follows the wave each tick after the first");
    carry(CellEffect::tonePortamentoVolumeSlide, "the slide to the note and the volume slide");
    carry(CellEffect::tonePortamentoDoubleSlide,
          "the slide to the note and the volume slide by x, as the players do");
    carry(CellEffect::vibratoVolumeSlide, "the vibrato and the volume slide");
    carry(CellEffect::vibratoDoubleSlide,
          "the vibrato and the volume slide by x, as the players do");
    carry(CellEffect::tremolo, "the volume follows the wave each tick after the first");
    carry(CellEffect::volumeSlide, "the volume slides each tick after the first");
    carry(CellEffect::doubleVolumeSlide, "the volume slides by x, as the players do");
    carry(CellEffect::positionJump, "the song goes on at that position");
    carry(CellEffect::patternBreak, "the song goes on at the next position");
    carry(CellEffect::breakToRow,
          "the next position from its row, where the module's player honours it");
    carry(CellEffect::finePortamentoUp, "the divider goes up once");
    carry(CellEffect::finePortamentoDown, "the divider goes down once");
    carry(CellEffect::vibratoWaveform, "the vibrato's wave: sine, ramp down or square");
    carry(CellEffect::finetune, "the note's finetune");
    // The encoder unrolls the loop into segments: a count of 2 jumps back twice, so the rows sound
    // three times in all.
    carry(CellEffect::patternLoop, "the rows are played again as many times");
    carry(CellEffect::tremoloWaveform, "the tremolo's wave: sine, ramp down or square");
    carry(CellEffect::retrigger, "the note starts again every x ticks");
    carry(CellEffect::noteCut, "the volume becomes 0 at tick x");
    carry(CellEffect::noteDelay, "the note starts at tick x");
    // A delay of 3 makes four passes over the row, those after the first encoded as repeats.
    carry(CellEffect::patternDelay, "the row is played x times more, its notes not again");
    // Two steps are stored, one per frame rate: 125 BPM gives 65535 (clamped from 65536) at 50 Hz
    // and 54613 at 60 Hz.
    carry(CellEffect::setTempo, "the ticks come at that BPM, on 50 and 60 Hz consoles");
    return table;
}

} // namespace

const EffectTable &extendedEffectTable() {
    // Built on the first call and shared from then on; the reference stays valid until the program
    // exits.
    static const EffectTable table = makeTable();
    return table;
}

} // namespace warbler::extended
