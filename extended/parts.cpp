/*
 * Lays out the parts of a channel's stream as a head byte followed by only the fields its bits
 * announce. appendPart fixes the field order that the reader relies on and returns the head's
 * index. skipOneMore then uses that index to lengthen the row's skip count in place, so that empty
 * rows cost no bytes until the count is full.
 */
#include "extended/parts.h"

namespace warbler::extended {

namespace {

constexpr std::uint8_t silentLevel = 15;

void pushByte(Stream &stream, std::uint8_t byte) {
    stream.push_back(StreamItem{byte, ItemKind::byte, 0});
}

} // namespace

bool Part::empty() const {
    // Volume and fraction are not asked about, because they are only written along with a level or
    // a divider.
    return !note && !level && effect.empty() && !attenuation && !divider && !position;
}

std::size_t appendPart(Stream &stream, const Part &part, std::uint8_t wait) {
    const std::size_t head = stream.size();
    // A wait of one tick fits in the head, so it alone does not call for the extras byte.
    const bool extras = part.divider || part.position || wait > 1;
    if (!part.note && (!part.level || *part.level == silentLevel) && !part.volume &&
        !part.attenuation && part.effect.empty() && wait == 0 && !part.divider && !part.position) {
        // Nothing, or a silence alone: the head says it.
        pushByte(stream, part.level == silentLevel ? headSilence : 0);
        return head;
    }
    // The skip bits start at 0 here and are raised later by skipOneMore.
    pushByte(stream, static_cast<std::uint8_t>(
                         headFlags | (part.note ? headNote : 0) | (part.level ? headLevel : 0) |
                         (part.effect.empty() ? 0 : headEffect) | (extras ? headExtras : 0) |
                         (wait == 1 ? headNextTick : 0)));
    if (part.note)
        stream.push_back(*part.note);
    if (part.level) {
        pushByte(stream, static_cast<std::uint8_t>(*part.level | (part.volume ? levelVolume : 0) |
                                                   (part.attenuation ? levelAttenuation : 0)));
        if (part.volume)
            pushByte(stream, *part.volume);
        if (part.attenuation)
            pushByte(stream, *part.attenuation);
    }
    stream.insert(stream.end(), part.effect.begin(), part.effect.end());
    if (extras) {
        // The divider goes low byte first, then its fraction; position and wait follow in this
        // order.
        pushByte(stream, static_cast<std::uint8_t>((part.divider ? extrasDivider : 0) |
                                                   (part.position ? extrasPosition : 0) |
                                                   (wait > 1 ? extrasWait : 0)));
        if (part.divider) {
            pushByte(stream, static_cast<std::uint8_t>(*part.divider));
            pushByte(stream, static_cast<std::uint8_t>(*part.divider >> 8));
            pushByte(stream, part.fraction);
        }
        if (part.position)
            pushByte(stream, *part.position);
        if (wait > 1)
            pushByte(stream, wait);
    }
    return head;
}

bool skipOneMore(Stream &stream, std::size_t head) {
    std::uint8_t &byte = stream[head].byte;
    // The mask doubles as the greatest count, since all its bits are ones. Stopping there keeps
    // the increment from carrying into the flag bits.
    const std::uint8_t most = byte >= headFlags ? maxFlagsSkip : maxPlainSkip;
    if ((byte & most) == most)
        return false;
    ++byte;
    return true;
}

} // namespace warbler::extended
