#include "app/module_diagnosis.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace warbler {

namespace {

constexpr std::string_view readsMod = "; Warbler reads four-channel MOD";
constexpr std::size_t tagAt = 1080;

bool holdsAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// Another kind of file, known by the bytes it begins with (or, for S3M, holds at 44).
std::optional<std::string> otherFormat(std::span<const std::uint8_t> bytes) {
    struct Signature {
        std::size_t at;
        std::string_view bytes;
        std::string_view said;
    };
    static constexpr Signature signatures[] = {
        {0, "Extended Module: ", "an XM module"},
        {44, "SCRM", "an S3M module"},
        {0, "IMPM", "an IT module"},
        {0, "MTM\x10", "an MTM module"},
        {0, "MThd", "a MIDI file"},
        {0, "PK\x03\x04", "a ZIP archive (unpack the module first)"},
        {0, "\x1f\x8b", "a gzip file (unpack the module first)"},
    };
    for (const Signature &s : signatures)
        if (holdsAt(bytes, s.at, s.bytes))
            return std::string(s.said) + std::string(readsMod);
    if (holdsAt(bytes, 0, "RIFF") && holdsAt(bytes, 8, "WAVE"))
        return "a WAV file" + std::string(readsMod);
    return std::nullopt;
}

bool isDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

// The channels a MOD tag of another channel count says: "8CHN", "12CH", "16CN", "FLT8",
// "OKTA", "OCTA", "CD81", "TDZ6"; none for any other tag.
std::optional<int> tagChannels(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < tagAt + 4)
        return std::nullopt;
    const std::span<const std::uint8_t> tag = bytes.subspan(tagAt, 4);
    if (isDigit(tag[0]) && holdsAt(bytes, tagAt + 1, "CHN"))
        return tag[0] - '0';
    if (isDigit(tag[0]) && isDigit(tag[1]) &&
        (holdsAt(bytes, tagAt + 2, "CH") || holdsAt(bytes, tagAt + 2, "CN")))
        return (tag[0] - '0') * 10 + (tag[1] - '0');
    if (holdsAt(bytes, tagAt, "TDZ") && isDigit(tag[3]))
        return tag[3] - '0';
    for (const std::string_view eight : {"FLT8", "OKTA", "OCTA", "CD81"})
        if (holdsAt(bytes, tagAt, eight))
            return 8;
    return std::nullopt;
}

// No zero byte and no control byte but the blanks of text: tabs, line and page ends.
bool isPlainText(std::span<const std::uint8_t> bytes) {
    return !bytes.empty() && std::ranges::all_of(bytes, [](std::uint8_t b) {
        return (b >= 0x20 && b != 0x7F) || b == '\t' || b == '\n' || b == '\r' || b == '\f';
    });
}

// The size the header tables give the file: the tables, the patterns up to the highest the
// order table names, and every sample's data.
std::uint64_t describedSize(std::span<const std::uint8_t> bytes) {
    std::uint64_t size = patternDataStart;
    std::uint8_t highest = 0;
    for (std::size_t i = 952; i < tagAt; ++i)
        highest = std::max(highest, std::min<std::uint8_t>(bytes[i], 127));
    size += std::uint64_t{patternBytes} * (highest + 1u);
    for (std::size_t i = 0; i < sampleCount; ++i)
        size += 2u * (bytes[42 + 30 * i] * 256u + bytes[43 + 30 * i]);
    return size;
}

std::string tooShortLine(std::span<const std::uint8_t> bytes) {
    const std::string has = "too short: " + std::to_string(bytes.size()) + " bytes of the ";
    if (bytes.size() < patternDataStart)
        return has + std::to_string(patternDataStart) + " a module's header tables take";
    return has + std::to_string(describedSize(bytes)) + " its header tables describe";
}

} // namespace

std::string unreadableModuleLine(LoadResult result, std::span<const std::uint8_t> bytes) {
    if (result != LoadResult::corrupt && result != LoadResult::unknownTag)
        return {};
    if (const std::optional<std::string> other = otherFormat(bytes))
        return *other;
    if (const std::optional<int> channels = tagChannels(bytes); channels && *channels != 4)
        return std::to_string(*channels) + (*channels == 1 ? " channel" : " channels") +
               "; Warbler reads four";
    if (isPlainText(bytes))
        return "plain text" + std::string(readsMod);
    if (result == LoadResult::corrupt)
        return tooShortLine(bytes);
    return "a tag Warbler does not know; it reads M.K., M!K!, FLT4 and 4CHN";
}

} // namespace warbler
