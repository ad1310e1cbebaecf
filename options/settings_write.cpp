/*
 * Builds the text of a settings file in memory, then writes it to disk in one go. settingsText
 * appends to a single string: the keys of the whole conversion, the output switches, the samples,
 * the patterns. Samples and patterns are each stored as a default, the commonest value, followed
 * by a section for each entry that departs from it. The small helpers spell a value and lay out
 * one line; saveSettingsFile does the file work.
 */
#include <algorithm>
#include <map>

#include "options/settings_fields.h"
#include "options/settings_file.h"
#include "util/files.h"

namespace warbler {

using namespace settings_fields;

namespace {

std::string quotedToml(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as 0x82 would be negative without the cast, and the
        // shift below would index before the start of hex.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // Names are code page 437 bytes, not UTF-8; as escapes every byte stays valid text.
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A boolean field holding more than 1 has no true or false spelling, so it goes on to the words
// and at last to the plain number; the value still reaches the file.
std::string spelling(const ByteField &field, std::uint8_t value) {
    if (field.boolean && value <= 1)
        return value != 0 ? "true" : "false";
    for (const Word &w : field.words)
        if (w.value == value)
            return quotedToml(w.word);
    return std::to_string(value);
}

// "key = value", the comment lined up after it.
std::string line(std::string_view key, const std::string &value, std::string_view comment = {}) {
    std::string text = std::string(key) + " = " + value;
    if (!comment.empty()) {
        // The # lands at index 32, or one space after a longer text: 17 characters are padded to
        // 32, 40 become 41. The new size always exceeds the old one, so no value is cut.
        text.resize(std::max<std::size_t>(text.size() + 1, 32), ' ');
        text += "# ";
        text += comment;
    }
    return text + "\n";
}

std::string byteLine(const ByteField &field, std::uint8_t value, bool withComment) {
    return line(field.key, spelling(field, value), withComment ? field.comment : "");
}

// The value most entries of a table hold (the lowest of equally common ones): the file gives
// it once for all of them and lists only the entries that differ.
template <std::size_t N> std::uint8_t commonest(const std::array<std::uint8_t, N> &table) {
    std::map<std::uint8_t, std::size_t> counts;
    for (std::uint8_t v : table)
        ++counts[v];
    // The map is ordered by value and max_element returns the first of equal maxima, so the lowest
    // wins: 3, 3, 1, 1, 2 gives 1. N must not be 0, as there would be no element to read.
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto &a, const auto &b) { return a.second < b.second; })
        ->first;
}

std::string stereoMaskSpelling(const std::array<std::uint8_t, 8> &mask) {
    // A mask of only 0s and 1s becomes a string of digits, entry 7 first: mask[0] alone set gives
    // "00000001". One larger entry turns the whole mask into a list of numbers in the same order.
    if (std::all_of(mask.begin(), mask.end(), [](std::uint8_t e) { return e <= 1; })) {
        std::string bits;
        for (std::size_t k = mask.size(); k-- > 0;)
            bits += mask[k] != 0 ? '1' : '0';
        return quotedToml(bits);
    }
    std::string list = "[";
    for (std::size_t k = mask.size(); k-- > 0;)
        list += std::to_string(mask[k]) + (k != 0 ? ", " : "]");
    return list;
}

} // namespace

std::string settingsText(const OptionSet &options, const ConversionSettings &settings,
                         const SampleNames &names) {
    std::string t =
        "# Warbler settings: the options of a conversion, as an options file (.CFG) holds\n"
        "# them, and the conversion rules that only this file holds.\n\n";
    t += line("format", quotedToml(settingWord(settings.format)),
              "\"standard\" or \"extended\" song data");
    t += line("tuning", quotedToml(settingWord(settings.tuning)),
              "\"period\" rule, or each \"sample\" at its own pitch");
    t += line("volume", quotedToml(settingWord(settings.volume)), "\"linear\" or \"decibel\"");
    t += line("one_shot", quotedToml(settingWord(settings.oneShot)),
              "unlooped notes last a \"row\" or their \"sample\"");
    t += line("tempo", quotedToml(settingWord(settings.tempo)),
              "ticks per row by \"speed\", or also \"bpm\"");
    t += line("structure", quotedToml(settingWord(settings.structure)),
              "the order as stored (\"patterns\") or played (\"jumps\")");

    // In TOML a key belongs to the last table header above it, so the keys of the whole conversion
    // must come before this first header.
    t += "\n[output]\n";
    for (const Switch &s : switches)
        t += byteLine(s.field, options.*s.member, true);
    t += line(stereoMaskKey, stereoMaskSpelling(options.stereoMask),
              "Game Gear stereo byte, bit 7 first");

    // The two defaults are found separately, so a sample may follow one and differ from the other.
    const std::uint8_t noise = commonest(options.noiseType);
    const std::uint8_t volume = commonest(options.sampleVolume);
    t += "\n# Every sample, then each sample (1 to 31) that differs or has a name.\n";
    t += "[samples.all]\n";
    t += byteLine(noiseType, noise, true);
    t += byteLine(sampleVolume, volume, true);
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const PitchCorrection &c = settings.correction[i];
        const bool corrected = c != PitchCorrection{};
        if (names[i].empty() && options.noiseType[i] == noise &&
            options.sampleVolume[i] == volume && !corrected)
            continue;
        // Index 0 of the arrays is sample 1 in the file; patterns below keep their index as their
        // number.
        t += "\n[samples." + std::to_string(i + 1) + "]\n";
        if (!names[i].empty())
            t += line(nameKey, quotedToml(names[i]));
        if (options.noiseType[i] != noise)
            t += byteLine(noiseType, options.noiseType[i], false);
        if (options.sampleVolume[i] != volume)
            t += byteLine(sampleVolume, options.sampleVolume[i], false);
        // Both parts are written even if only one differs from the default.
        if (corrected) {
            t += line(semitonesKey, std::to_string(c.semitones), "the pitch moved by");
            t += line(centsKey, std::to_string(c.cents));
        }
    }

    const std::uint8_t source = commonest(options.noiseChannelSource);
    const std::uint8_t method = commonest(options.noiseFrequencyMethod);
    t += "\n# Every pattern, then each pattern (0 to 127) that differs.\n";
    t += "[patterns.all]\n";
    t += byteLine(noiseSource, source, true);
    t += byteLine(noiseMethod, method, true);
    for (std::size_t p = 0; p < patternSlots; ++p) {
        if (options.noiseChannelSource[p] == source && options.noiseFrequencyMethod[p] == method)
            continue;
        t += "\n[patterns." + std::to_string(p) + "]\n";
        if (options.noiseChannelSource[p] != source)
            t += byteLine(noiseSource, options.noiseChannelSource[p], false);
        if (options.noiseFrequencyMethod[p] != method)
            t += byteLine(noiseMethod, options.noiseFrequencyMethod[p], false);
    }
    return t;
}

SettingsSaveResult saveSettingsFile(std::string_view fileName, const OptionSet &options,
                                    const ConversionSettings &settings, const SampleNames &names) {
    ByteFile file;
    if (!createWrite(file, fileName))
        return SettingsSaveResult::cannotCreate;
    const std::string text = settingsText(options, settings, names);
    writeBytes(file, text.data(), text.size());
    // The result of closeFile alone decides between ok and writeFailed here.
    return closeFile(file) ? SettingsSaveResult::ok : SettingsSaveResult::writeFailed;
}

MessageLines settingsSaveMessage(SettingsSaveResult result, std::string_view fileName) {
    // Ask only after a failure: any result but cannotCreate, ok included, gets the write error
    // text.
    if (result == SettingsSaveResult::cannotCreate)
        return {"Couldn't create settings file:", std::string(fileName)};
    return {"There was an error while writing the settings file.", ""};
}

} // namespace warbler
