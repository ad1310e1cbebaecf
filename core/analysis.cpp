#include "core/analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/channel_walk.h"
#include "core/effect_table.h"
#include "core/pattern.h"

namespace warbler {

namespace {

// The thresholds of the sample classes; tools/score-corpus measures what they do to the sound.
constexpr std::size_t shortSampleBytes = 32768; // a hit, not a held note: under 4 s at C-2
constexpr int fastDecayTailPercent = 20;        // the last quarter 7 dB under the loudest block
constexpr int noisyPeriodicityPercent = 60;     // a pitched sound matches itself far better
constexpr int lowCrossingsPerMille = 40;        // under about 170 Hz at C-2
constexpr std::size_t energyBlockBytes = 256;
// How the song plays a sample tells a drum from an instrument: a drum stays on one or two
// notes, most of its notes at least; fewer notes than this tell nothing either way.
constexpr int drumNotesPercent = 70;
constexpr int fewestTellingNotes = 4;
// The routing: what a drum on the noise channel is worth against the rows of tones that
// channel would turn into hiss, in rows of a tone at full loudness; and how much less another
// channel has to lose, where no channel plays mainly drums, before it replaces the current one.
constexpr int noisyDrumGain = 2;
constexpr int lowDrumGain = 1;
constexpr int fullRow = 15;
constexpr int replaceMargin = fullRow;
constexpr std::size_t periodicityWindow = 512;
constexpr std::size_t shortestLag = 8; // below this even noise through a filter matches
constexpr std::size_t longestLag = 400;
constexpr std::size_t crossingWindow = 4096;

bool isDrum(SampleKind kind) {
    return kind == SampleKind::lowDrum || kind == SampleKind::noiseDrum;
}

// The largest normalised correlation of a window near the start with itself shifted by
// shortestLag..longestLag bytes, in percent; 100 when the sample is too short to tell.
int periodicity(std::span<const std::int8_t> data) {
    const std::size_t start = std::min<std::size_t>(data.size() / 16, 64);
    const std::size_t available = data.size() - start;
    const std::size_t window = std::min(periodicityWindow, available / 2);
    const std::size_t lags = std::min(longestLag, available - window);
    if (window < 32 || lags < shortestLag)
        return 100;
    const std::int8_t *x = data.data() + start;
    // Energies of every shifted window from running sums of squares.
    std::vector<std::int64_t> squares(window + lags + 1, 0);
    for (std::size_t i = 0; i < window + lags; ++i)
        squares[i + 1] = squares[i] + x[i] * x[i];
    const std::int64_t own = squares[window];
    if (own == 0)
        return 100;
    double best = 0;
    for (std::size_t lag = shortestLag; lag <= lags; ++lag) {
        std::int32_t dot = 0;
        for (std::size_t i = 0; i < window; ++i)
            dot += x[i] * x[i + lag];
        const std::int64_t shifted = squares[lag + window] - squares[lag];
        if (dot > 0 && shifted > 0)
            best = std::max(
                best, dot / std::sqrt(static_cast<double>(own) * static_cast<double>(shifted)));
    }
    return static_cast<int>(best * 100.0);
}

int crossingsPerMille(std::span<const std::int8_t> data) {
    const std::size_t n = std::min(data.size(), crossingWindow);
    int crossings = 0;
    int sign = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int s = data[i] > 0 ? 1 : data[i] < 0 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign)
            ++crossings;
        if (s != 0)
            sign = s;
    }
    return static_cast<int>(1000 * static_cast<std::int64_t>(crossings) /
                            static_cast<std::int64_t>(n));
}

// Energy of the last quarter against the loudest block, both per byte, in percent; -1 when
// the sample is silent.
int tailPercent(std::span<const std::int8_t> data) {
    const std::size_t blocks = (data.size() + energyBlockBytes - 1) / energyBlockBytes;
    double loudest = 0;
    double tail = 0;
    std::size_t tailBytes = 0;
    const std::size_t tailStart = data.size() - std::max<std::size_t>(data.size() / 4, 1);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t from = b * energyBlockBytes;
        const std::size_t to = std::min(data.size(), from + energyBlockBytes);
        std::int64_t energy = 0;
        std::int64_t tailEnergy = 0;
        for (std::size_t i = from; i < to; ++i) {
            const int square = data[i] * data[i];
            energy += square;
            if (i >= tailStart)
                tailEnergy += square;
        }
        loudest = std::max(loudest, static_cast<double>(energy) / static_cast<double>(to - from));
        tail += static_cast<double>(tailEnergy);
        tailBytes += to > tailStart ? to - std::max(from, tailStart) : 0;
    }
    if (loudest == 0)
        return -1;
    return static_cast<int>(100.0 * tail / static_cast<double>(tailBytes) / loudest);
}

std::string numberList(std::uint32_t sampleBits) {
    std::string text;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        if ((sampleBits >> i & 1u) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += std::to_string(i + 1);
    }
    return text;
}

// What one module channel plays in one pattern, and what routing it to the noise channel
// would cost.
struct ChannelNotes {
    int noisyDrums = 0;
    int lowDrums = 0;
    int toneLoad = 0;              // rows of tones, in fifteenths of full loudness
    std::uint32_t drumSamples = 0; // bit i: sample i + 1
    std::uint32_t drumBands = 0;   // bit b: a drum note in standard noise band b
    std::vector<std::uint16_t> drumDividers;

    int drums() const { return noisyDrums + lowDrums; }
    // What the PSG version loses when this channel plays on the noise channel, in fifteenths
    // of a row at full loudness: every sounding row of a tone turns into hiss, while each drum
    // that would have been a beep on a tone channel becomes a hit, the noisy ones best.
    int cost() const {
        return toneLoad - fullRow * (noisyDrumGain * noisyDrums + lowDrumGain * lowDrums);
    }
};

int standardBand(std::uint16_t divider) {
    return divider < 200 ? 0 : divider <= 600 ? 1 : 2;
}

// A tone row counts in full, but for a row of an arpeggio that the conversion does not
// carry (it plays the base note): a chord that is lost anyway costs a third.
int rowWeight(const PatternCell &cell, int level, const EffectTable &effects) {
    const CellEffect effect = effectOf(cell);
    return effect == CellEffect::arpeggio && entryOf(effects, effect).carriage != Carriage::carried
               ? level / 3
               : level;
}

// What the tone channels play, pattern by pattern: the conversion itself, once with every
// module channel on the PSG channel of its number and once with channel 3 swapped onto PSG
// channel 0, so that each module channel is heard as a tone at the levels the PSG gives it,
// with its slides and set-volume effects; `effects` is what that conversion carries.
struct ToneRendering {
    OptionSet options;
    const EffectTable &effects = standardEffectTable();
    ConversionState straight, swapped;
    ConvertedPattern straightPattern, swappedPattern;

    void convert(std::span<const std::uint8_t, patternBytes> cells, std::size_t p,
                 const Module &module) {
        options.noiseChannelSource[p] = 3;
        convertPatternBytes(cells.data(), p, module, options, straight, straightPattern);
        options.noiseChannelSource[p] = 0;
        convertPatternBytes(cells.data(), p, module, options, swapped, swappedPattern);
    }
    // The level (0..15) of module channel `c` in `row` of the pattern converted last.
    int level(std::size_t row, std::size_t c) const {
        return c < 3 ? straightPattern.level[row][c] : swappedPattern.level[row][0];
    }
};

// Follows each channel through the pattern as the conversion plays it, from row 0 with every
// channel silent to its end or its break: each row counts for the sample the channel plays
// there, at the level the conversion gives it.
std::array<ChannelNotes, 4> scanPattern(const ModuleData &data, std::size_t p, const Module &module,
                                        const Suggestions &s, ToneRendering &tones) {
    tones.convert(patternCells(data, p), p, module);
    std::array<ChannelNotes, 4> notes{};
    for (const WalkedRow &walked : walkPattern(module, data, p)) {
        for (std::size_t c = 0; c < 4; ++c) {
            ChannelNotes &n = notes[c];
            const ChannelNote &note = walked.notes[c];
            const int level = tones.level(walked.place.row, c);
            if (note.sample == ChannelNote::none || level == 0)
                continue;
            const SampleKind kind = s.samples[note.sample].kind;
            if (!isDrum(kind)) {
                n.toneLoad += rowWeight(walked.cells[c], level, tones.effects);
                continue;
            }
            if (!note.starts)
                continue;
            ++(kind == SampleKind::noiseDrum ? n.noisyDrums : n.lowDrums);
            n.drumSamples |= 1u << note.sample;
            const std::uint16_t divider = periodToDivider(note.period);
            n.drumBands |= 1u << standardBand(divider);
            if (std::find(n.drumDividers.begin(), n.drumDividers.end(), divider) ==
                n.drumDividers.end())
                n.drumDividers.push_back(divider);
        }
    }
    return notes;
}

// How the song uses each sample: the notes it plays with it as it plays, each written note
// once however often the song comes back to it (a pattern played twice tells no more of
// how the sample is used), on how many periods, and the share of them on its two commonest
// periods.
void countNotes(const Module &module, const ModuleData &data,
                std::array<SampleTraits, sampleCount> &traits) {
    std::array<std::vector<std::uint16_t>, sampleCount> periods;
    std::vector<bool> counted(patternSlots * rowsPerPattern * moduleChannels);
    for (const WalkedRow &walked : walkSong(module, data)) {
        const std::size_t row = walked.place.pattern * rowsPerPattern + walked.place.row;
        for (std::size_t c = 0; c < moduleChannels; ++c) {
            const ChannelNote &note = walked.notes[c];
            if (!note.starts || counted[row * moduleChannels + c])
                continue;
            counted[row * moduleChannels + c] = true;
            periods[note.sample].push_back(note.period);
        }
    }
    for (std::size_t i = 0; i < sampleCount; ++i) {
        std::vector<int> counts; // notes per period, most first
        std::sort(periods[i].begin(), periods[i].end());
        for (std::size_t k = 0; k < periods[i].size(); ++k) {
            if (k == 0 || periods[i][k] != periods[i][k - 1])
                counts.push_back(0);
            ++counts.back();
        }
        std::sort(counts.rbegin(), counts.rend());
        SampleTraits &t = traits[i];
        t.notes = static_cast<int>(periods[i].size());
        t.pitches = static_cast<int>(counts.size());
        const int common = counts.empty() ? 0 : counts[0] + (counts.size() > 1 ? counts[1] : 0);
        t.commonNotesPercent = t.notes > 0 ? 100 * common / t.notes : 0;
    }
}

// The kind once the notes are known: a drum that the song plays at many notes is an
// instrument (a plucked bass, a noisy lead), and a low one-shot hit that it keeps on one or
// two notes is a kick or a tom even where it rings on.
SampleKind kindByNotes(const SampleTraits &t) {
    if (t.notes < fewestTellingNotes)
        return t.kind;
    const bool drumNotes = t.commonNotesPercent >= drumNotesPercent;
    if (isDrum(t.kind) && !drumNotes)
        return SampleKind::tone;
    if (t.kind == SampleKind::tone && t.oneShot && t.shortSample && t.low && drumNotes)
        return SampleKind::lowDrum;
    return t.kind;
}

std::string noiseTypeReason(const SampleTraits &t, SampleKind measured) {
    const std::string notes =
        "played at " + std::to_string(t.pitches) + (t.pitches == 1 ? " note" : " notes");
    switch (t.kind) {
    case SampleKind::noiseDrum:
        return "short, one-shot, noisy: white noise";
    case SampleKind::lowDrum:
        return measured == SampleKind::lowDrum
                   ? "short, one-shot, low: periodic noise"
                   : "short, one-shot, low, " + notes + ": periodic noise";
    case SampleKind::tone:
        return isDrum(measured) ? "short and one-shot, but " + notes + ": not a drum: kept"
                                : "not a drum: kept";
    case SampleKind::empty:
        break;
    }
    return "empty: kept";
}

std::string rowsText(int load) {
    const int rows = (load + fullRow - 1) / fullRow;
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

std::string drumWords(const ChannelNotes &n) {
    if (n.lowDrums == 0)
        return "short, one-shot, noisy";
    if (n.noisyDrums == 0)
        return "short, one-shot, low";
    return "short, one-shot drums";
}

void suggestPattern(std::size_t p, const std::array<ChannelNotes, 4> &notes,
                    const OptionSet &options, Suggestions &s) {
    const std::uint8_t current = effectiveNoiseChannelSource(options, p);
    // A channel that plays mainly drums goes to the noise channel: some noisy ones, and no
    // more rows of tones than drum hits. The current channel stays when it is such a one;
    // otherwise the cheapest of them, the higher number among equals.
    const auto playsDrums = [&](std::size_t c) {
        return notes[c].noisyDrums > 0 && notes[c].toneLoad <= fullRow * notes[c].drums();
    };
    // But a channel takes the noise channel from a current one that plays drums only with more
    // hits than it: a drum part doubled on two channels (the other an echo, quieter and late,
    // whose fewer rows of tones make it look cheaper) stays on the channel whose hits are heard.
    const auto takesOver = [&](std::size_t c) {
        return notes[current].drums() == 0 || notes[c].drums() > notes[current].drums();
    };
    std::size_t chosen = current;
    bool drumChannel = playsDrums(current);
    for (std::size_t c = 4; !playsDrums(current) && c-- > 0;)
        if (playsDrums(c) && takesOver(c) &&
            (!drumChannel || notes[c].cost() < notes[chosen].cost()))
            chosen = c, drumChannel = true;
    // Without a drum channel, the channel that loses least, when it is clearly less than what
    // the current one loses.
    std::size_t cheapest = 3;
    for (std::size_t c = 3; c-- > 0;)
        if (notes[c].cost() < notes[cheapest].cost())
            cheapest = c;
    if (!drumChannel && notes[current].cost() - notes[cheapest].cost() >= replaceMargin &&
        takesOver(cheapest))
        chosen = cheapest;

    std::size_t echo = 4; // a drum channel that did not take over, if any
    for (std::size_t c = 0; c < 4 && !drumChannel; ++c)
        if (c != current && playsDrums(c) && !takesOver(c))
            echo = c;
    const ChannelNotes &n = notes[chosen];
    const std::string channel = "channel " + std::to_string(chosen);
    const std::string drums = "samples " + numberList(n.drumSamples) + ": " + drumWords(n);
    Suggestion &source = s.noiseChannelSource[p];
    if (drumChannel && chosen != current)
        source = {static_cast<std::uint8_t>(chosen), true, channel + " plays " + drums};
    else if (drumChannel)
        source = {current, true, channel + " kept: it plays " + drums};
    else if (chosen != current)
        source = {static_cast<std::uint8_t>(chosen), true,
                  "no channel plays mainly drums here; " + channel +
                      (n.toneLoad == 0 && n.drums() == 0
                           ? " is silent"
                           : " loses least (" + rowsText(n.toneLoad) + " of tones)") +
                      " and channel " + std::to_string(current) + " plays " +
                      rowsText(notes[current].toneLoad) + " of tones"};
    else if (echo < 4)
        source = {current, false,
                  channel + " kept: channel " + std::to_string(echo) +
                      " plays its drums, but no more hits than it does (" +
                      std::to_string(notes[echo].drums()) + " against " +
                      std::to_string(notes[current].drums()) + ")"};
    else
        source = {current, false, channel + " kept: no channel plays mainly drums here"};

    Suggestion &method = s.noiseFrequencyMethod[p];
    method = {effectiveNoiseFrequencyMethod(options, p), false, "kept: no drums to tell apart"};
    if (!drumChannel)
        return;
    if (n.drumDividers.size() == 1)
        method.reason = "kept: the drums play at one pitch";
    else if (std::popcount(n.drumBands) > 1)
        method.reason = "kept: the standard bands set the drums apart";
    else
        method = {2, true,
                  channel + "'s drums sit at " + std::to_string(n.drumDividers.size()) +
                      " pitches in one standard band: relative frequencies set them apart"};
}

} // namespace

SampleTraits measureSample(std::span<const std::int8_t> data, std::uint16_t repeatLengthWords) {
    SampleTraits t;
    t.oneShot = repeatLengthWords <= 1;
    if (data.size() < 2)
        return t;
    t.tailPercent = tailPercent(data);
    if (t.tailPercent < 0) {
        t.tailPercent = 0;
        return t;
    }
    t.periodicityPercent = periodicity(data);
    t.crossingsPerMille = crossingsPerMille(data);
    t.shortSample = data.size() <= shortSampleBytes;
    t.fastDecay = t.tailPercent < fastDecayTailPercent;
    t.noisy = t.periodicityPercent < noisyPeriodicityPercent;
    t.low = t.crossingsPerMille < lowCrossingsPerMille;
    t.kind = SampleKind::tone;
    // A noisy hit may ring (a cymbal, an open hi-hat); a low one has to fade, or it is a bass.
    if (t.oneShot && t.shortSample && t.noisy)
        t.kind = SampleKind::noiseDrum;
    else if (t.oneShot && t.shortSample && t.fastDecay && t.low)
        t.kind = SampleKind::lowDrum;
    return t;
}

std::array<SampleKind, sampleCount> sampleKinds(const Module &module, const ModuleData &data) {
    std::array<SampleTraits, sampleCount> traits;
    for (std::size_t i = 0; i < sampleCount; ++i)
        traits[i] = measureSample(data.sampleData[i], data.repeatLengthWords[i]);
    countNotes(module, data, traits);
    std::array<SampleKind, sampleCount> kinds;
    for (std::size_t i = 0; i < sampleCount; ++i)
        kinds[i] = kindByNotes(traits[i]);
    return kinds;
}

Suggestions suggestSettings(const Module &module, const ModuleData &data,
                            const OptionSet &options) {
    Suggestions s;
    s.patternCount = module.highestPattern + 1u;
    for (std::size_t i = 0; i < sampleCount; ++i)
        s.samples[i] = measureSample(data.sampleData[i], data.repeatLengthWords[i]);
    countNotes(module, data, s.samples);
    for (std::size_t i = 0; i < sampleCount; ++i) {
        SampleTraits &t = s.samples[i];
        const SampleKind measured = t.kind;
        t.kind = kindByNotes(t);
        const bool drum = isDrum(t.kind);
        const bool white = drum ? t.kind == SampleKind::noiseDrum : options.noiseType[i] != 0;
        s.noiseType[i] = {std::uint8_t{white}, drum, noiseTypeReason(t, measured)};
    }
    ToneRendering tones{options, standardEffectTable(), {}, {}, {}, {}};
    for (std::size_t p = 0; p < s.patternCount; ++p)
        suggestPattern(p, scanPattern(data, p, module, s, tones), options, s);
    return s;
}

SuggestionChanges changedEntries(const Suggestions &suggestions, const OptionSet &options) {
    SuggestionChanges changes;
    for (std::size_t p = 0; p < suggestions.patternCount; ++p) {
        if (suggestions.noiseChannelSource[p].value != options.noiseChannelSource[p])
            changes.noiseChannelSource.push_back(p);
        if (suggestions.noiseFrequencyMethod[p].value != options.noiseFrequencyMethod[p])
            changes.noiseFrequencyMethod.push_back(p);
    }
    for (std::size_t i = 0; i < sampleCount; ++i)
        if (suggestions.noiseType[i].value != options.noiseType[i])
            changes.noiseType.push_back(i);
    return changes;
}

void applySuggestions(const Suggestions &suggestions, OptionSet &options) {
    for (std::size_t p = 0; p < suggestions.patternCount; ++p) {
        options.noiseChannelSource[p] = suggestions.noiseChannelSource[p].value;
        options.noiseFrequencyMethod[p] = suggestions.noiseFrequencyMethod[p].value;
    }
    for (std::size_t i = 0; i < sampleCount; ++i)
        options.noiseType[i] = suggestions.noiseType[i].value;
}

std::string_view sampleKindName(SampleKind kind) {
    switch (kind) {
    case SampleKind::tone:
        return "tone";
    case SampleKind::lowDrum:
        return "low drum";
    case SampleKind::noiseDrum:
        return "noisy drum";
    case SampleKind::empty:
        break;
    }
    return "empty";
}

} // namespace warbler
