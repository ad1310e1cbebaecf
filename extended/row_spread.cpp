#include "extended/row_spread.h"

#include <algorithm>

namespace warbler::extended {

namespace {

// The tick's own work besides the channels': the call, the tick count, the timing stream
// and the four channels' writes at a row's first tick; the call and the phase at others.
constexpr int firstTickBase = 850;
constexpr int laterTickBase = 260;
constexpr int moveMargin = 100;

bool hasParameters(const Stream &effect) {
    return !effect.empty() && (effect[0].byte & 0x07) < effectKeep &&
           (effect[0].byte & 0x07) != effectNone;
}

bool hasExtras(const Part &part, bool waits) {
    return part.divider || part.position || waits;
}

// A part's fields as the routine reads them, with the wait `wait` to the next part (0:
// none).
int fieldsCost(const Part &part, bool tone, int wait) {
    const bool waits = wait > 1;
    int cost = wait == 1 ? 35 : 0;
    if (part.note)
        cost += tone ? 170 : 80;
    if (part.level)
        cost += part.volume || part.attenuation
                    ? 110 + (part.volume ? 26 : 0) + (part.attenuation ? 26 : 0)
                    : 70;
    if (!part.effect.empty() || hasExtras(part, waits) || wait == 1)
        cost += 50;
    if (!part.effect.empty())
        cost += hasParameters(part.effect) ? 230 : 140;
    if (hasExtras(part, waits))
        cost += 75 + (part.divider ? 80 : 0) + (part.position ? 30 : 0) + (waits ? 30 : 0);
    return cost;
}

bool readsAt(const RowParts &row, int tick) {
    return std::any_of(row.parts.begin(), row.parts.end(),
                       [&](const auto &p) { return p.first == tick; });
}

// The wait after part `i` of `row`.
int waitAfter(const RowParts &row, std::size_t i) {
    return i + 1 < row.parts.size() ? row.parts[i + 1].first - row.parts[i].first : 0;
}

// The row part's read (a skipped row costs its count only).
int rowReadCost(const RowParts &row, bool tone) {
    const Part &part = row.parts.front().second;
    const int wait = waitAfter(row, 0);
    if (part.empty() && wait == 0)
        return 31;
    return 110 + fieldsCost(part, tone, wait) + 26;
}

// What the channel costs at the row's second tick: its wait, a part read then, the volume
// slide and the effect.
int secondTickChannelCost(const RowParts &row, bool tone) {
    int cost = 62;
    for (std::size_t i = 1; i < row.parts.size(); ++i)
        if (row.parts[i].first == 1)
            cost += 60 + fieldsCost(row.parts[i].second, tone, waitAfter(row, i));
    if (row.volumeSlide != 0)
        cost += 150;
    switch (row.effect) {
    case effectPorta:
        cost += tone ? 560 : 0;
        break;
    case effectArpeggio:
        cost += tone ? 420 : 0;
        break;
    case effectVibrato:
        cost += tone ? 330 : 0;
        break;
    case effectTremolo:
        cost += tone ? 600 : 300;
        break;
    default:
        break;
    }
    return cost + (tone ? 150 : 40);
}

// Moves the effect, the volume, the attenuation and the wave position of the row part of
// `row` to a part at the second tick.
void moveToSecondTick(RowParts &row) {
    Part &first = row.parts.front().second;
    Part later;
    later.effect = std::move(first.effect);
    first.effect.clear();
    if (first.level && (first.volume || first.attenuation)) {
        later.level = first.level;
        later.volume = first.volume;
        later.attenuation = first.attenuation;
        first.volume.reset();
        first.attenuation.reset();
    }
    later.position = first.position;
    first.position.reset();
    row.parts.insert(row.parts.begin() + 1, {1, std::move(later)});
}

// Whether the row part of `row` holds something to move and no part is read at the second
// tick already.
bool canMove(const RowParts &row) {
    const Part &first = row.parts.front().second;
    return !readsAt(row, 1) &&
           (!first.effect.empty() || (first.level && (first.volume || first.attenuation)) ||
            first.position);
}

} // namespace

int firstTickCost(const std::array<RowParts, channels> &rows) {
    int cost = firstTickBase;
    for (std::size_t k = 0; k < channels; ++k)
        cost += rowReadCost(rows[k], k != noiseChannel);
    return cost;
}

int secondTickCost(const std::array<RowParts, channels> &rows) {
    int cost = laterTickBase;
    for (std::size_t k = 0; k < channels; ++k)
        cost += secondTickChannelCost(rows[k], k != noiseChannel);
    return cost;
}

void spreadRow(std::array<RowParts, channels> &rows, int speed, int goal) {
    if (speed < 2)
        return;
    for (;;) {
        const int first = firstTickCost(rows);
        const int second = secondTickCost(rows);
        if (first <= goal)
            return;
        // The channel whose move leaves the larger of the two ticks the smallest, by a margin
        // worth the bytes a move adds.
        int best = std::max(first, second) - moveMargin;
        std::size_t chosen = channels;
        for (std::size_t k = 0; k < channels; ++k) {
            if (!canMove(rows[k]))
                continue;
            std::array<RowParts, channels> trial = rows;
            moveToSecondTick(trial[k]);
            const int worse = std::max(firstTickCost(trial), secondTickCost(trial));
            if (worse < best) {
                best = worse;
                chosen = k;
            }
        }
        if (chosen == channels)
            return;
        moveToSecondTick(rows[chosen]);
    }
}

} // namespace warbler::extended
