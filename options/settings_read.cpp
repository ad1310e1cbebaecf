// toml++ is used header-only with its error results instead of exceptions (settings in
// CMakeLists.txt), so a refused text is a value like every other failure here. Version 3.3
// states as assertions what its parser merely expects of the text ("[}" in an array, a
// table header without a name), aborting on a text it should refuse, or with NDEBUG tells the
// optimiser it cannot happen; both are switched off, and the parser then refuses such a text
// as its release builds do.
#include <charconv>
// Has to precede the first toml++ header, which keeps a TOML_ASSERT that is already defined. The
// static_assert fits wherever a statement ending in a semicolon stands, and never evaluates
// `expr`.
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/impl/preprocessor.h>
#undef TOML_ASSUME
// preprocessor.h defines TOML_ASSUME itself, so that header is included alone first and its macro
// replaced here, before toml.h brings in the code that uses it.
#define TOML_ASSUME(...) static_assert(true)
#include <toml++/toml.h>

#include "options/settings_fields.h"
#include "options/settings_file.h"
#include "util/files.h"

namespace warbler {

using namespace settings_fields;

namespace {

std::string keyName(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// Records the first fault; every later check sees `failed` and adds nothing.
struct Reader {
    SettingsError &error;
    bool failed = false;

    // Reading goes on after a fault, but only the first one reached is kept. toml++ walks a table
    // in key order, so that need not be the first one in the file.
    void fail(const toml::source_region &where, std::string message) {
        if (failed)
            return;
        failed = true;
        error.line = where.begin.line;
        error.message = std::move(message);
    }
};

// For vdp_code this gives "none", "write", or a number from 0 to 255. With no words and no boolean
// only the number part is left.
std::string wordList(std::span<const Word> words, bool boolean) {
    std::string list;
    if (boolean)
        list = "true, false, ";
    for (const Word &w : words)
        list += "\"" + std::string(w.word) + "\", ";
    return list + (list.empty() ? "" : "or ") + "a number from 0 to 255";
}

// Tries the spellings in turn and leaves `out` alone when none fits. true and false count only for
// a boolean field, but a number is taken for every field, so "write" and 2 both set vdp_code to 2.
void readByte(Reader &r, const ByteField &field, const toml::node &node, std::uint8_t &out) {
    if (const auto *b = node.as_boolean(); b && field.boolean) {
        out = b->get() ? 1 : 0;
        return;
    }
    if (const auto *s = node.as_string())
        for (const Word &w : field.words)
            if (w.word == s->get()) {
                out = w.value;
                return;
            }
    // The range is tested before the cast, which would turn 256 into 0.
    if (const auto *i = node.as_integer(); i && i->get() >= 0 && i->get() <= 255) {
        out = static_cast<std::uint8_t>(i->get());
        return;
    }
    r.fail(node.source(), keyName(field.key) + " must be " + wordList(field.words, field.boolean));
}

// One entry of a per-sample or per-pattern table, or with `index` empty all of them.
template <std::size_t N>
void readColumn(Reader &r, const ByteField &field, const toml::node &node,
                std::optional<std::size_t> index, std::array<std::uint8_t, N> &column) {
    // After a refused value this 0 still goes into the column. It does not reach the caller, since
    // readSettingsText drops its copies after a fault.
    std::uint8_t value = 0;
    readByte(r, field, node, value);
    if (index)
        column[*index] = value;
    else
        column.fill(value);
}

// Enum also picks the settingWord overload for the message. That message names enumerators 0 and 1
// only, so this fits choices of exactly two words.
template <typename Enum>
void readChoice(Reader &r, const toml::node &node, std::string_view key,
                std::optional<Enum> (*of)(std::string_view), Enum &out) {
    const auto *s = node.as_string();
    if (const auto value = s ? of(s->get()) : std::nullopt) {
        out = *value;
        return;
    }
    r.fail(node.source(), keyName(key) + " must be \"" +
                              std::string(settingWord(static_cast<Enum>(0))) + "\" or \"" +
                              std::string(settingWord(static_cast<Enum>(1))) + "\"");
}

// Both forms put bit 7 first, while element k of the mask is bit k, so the order is reversed on
// the way in: "11000000" sets elements 7 and 6. The list form takes any byte per element, which
// keeps values other than 0 and 1 expressible.
void readStereoMask(Reader &r, const toml::node &node, std::array<std::uint8_t, 8> &mask) {
    if (const auto *s = node.as_string(); s && s->get().size() == mask.size()) {
        const std::string &bits = s->get();
        if (bits.find_first_not_of("01") == std::string::npos) {
            for (std::size_t k = 0; k < mask.size(); ++k)
                mask[k] = bits[mask.size() - 1 - k] == '1' ? 1 : 0;
            return;
        }
    }
    if (const auto *a = node.as_array(); a && a->size() == mask.size()) {
        // Filled apart from `mask`, so a bad element midway leaves the mask as it was. Once `all`
        // is false it stays false.
        std::array<std::uint8_t, 8> values{};
        bool all = true;
        for (std::size_t k = 0; k < mask.size(); ++k) {
            const auto *i = a->get(k)->as_integer();
            all = all && i && i->get() >= 0 && i->get() <= 255;
            if (all)
                values[mask.size() - 1 - k] = static_cast<std::uint8_t>(i->get());
        }
        if (all) {
            mask = values;
            return;
        }
    }
    r.fail(node.source(), "\"stereo_mask\" must be eight characters 0 or 1, bit 7 first, "
                          "or a list of eight numbers from 0 to 255");
}

// Both ends are included. `limit` must not exceed 127, or the cast could change the value; the
// callers pass 48 and 99.
void readLimited(Reader &r, const toml::node &node, std::string_view key, int limit,
                 std::int8_t &out) {
    if (const auto *i = node.as_integer(); i && i->get() >= -limit && i->get() <= limit) {
        out = static_cast<std::int8_t>(i->get());
        return;
    }
    r.fail(node.source(), keyName(key) + " must be a number from " + std::to_string(-limit) +
                              " to " + std::to_string(limit));
}

const toml::table *tableOf(Reader &r, const toml::node &node, std::string_view name) {
    const toml::table *t = node.as_table();
    if (!t)
        r.fail(node.source(),
               "\"" + std::string(name) + "\" must be a table ([" + std::string(name) + "])");
    return t;
}

void unknownKey(Reader &r, const toml::key &key, std::string_view table) {
    r.fail(key.source(), "unknown key " + keyName(key.str()) +
                             (table.empty() ? "" : " in [" + std::string(table) + "]"));
}

void readOutput(Reader &r, const toml::table &table, OptionSet &options) {
    for (const auto &[key, node] : table) {
        bool known = false;
        // The table of switches pairs each key with the member it sets, so a switch added there is
        // read here without further code. stereo_mask fills eight bytes rather than one and is
        // therefore tested separately.
        for (const Switch &s : switches)
            if (key.str() == s.field.key) {
                readByte(r, s.field, node, options.*s.member);
                known = true;
            }
        if (key.str() == stereoMaskKey)
            readStereoMask(r, node, options.stereoMask);
        else if (!known)
            unknownKey(r, key, "output");
    }
}

// One sample's table, or with `index` empty the table for every sample.
void readSample(Reader &r, const toml::table &table, std::optional<std::size_t> index,
                std::string_view name, OptionSet &options, ConversionSettings &settings) {
    // In [samples.all] `index` is empty, which makes name, semitones and cents unknown keys: only
    // noise and volume can be set for all samples at once.
    for (const auto &[key, node] : table) {
        if (key.str() == noiseType.key || key.str() == sampleVolume.key) {
            const bool noise = key.str() == noiseType.key;
            readColumn(r, noise ? noiseType : sampleVolume, node, index,
                       noise ? options.noiseType : options.sampleVolume);
        } else if (index && key.str() == nameKey) {
            // The name is only a label for people reading the file: its type is checked and the
            // text dropped.
            if (!node.is_string())
                r.fail(node.source(), "\"name\" must be a text in quotes");
        } else if (index && (key.str() == semitonesKey || key.str() == centsKey)) {
            PitchCorrection &c = settings.correction[*index];
            if (key.str() == semitonesKey)
                readLimited(r, node, semitonesKey, correctionSemitoneLimit, c.semitones);
            else
                readLimited(r, node, centsKey, correctionCentLimit, c.cents);
        } else {
            unknownKey(r, key, name);
        }
    }
}

void readPattern(Reader &r, const toml::table &table, std::optional<std::size_t> index,
                 std::string_view name, OptionSet &options) {
    for (const auto &[key, node] : table) {
        const bool source = key.str() == noiseSource.key;
        if (!source && key.str() != noiseMethod.key) {
            unknownKey(r, key, name);
            continue;
        }
        readColumn(r, source ? noiseSource : noiseMethod, node, index,
                   source ? options.noiseChannelSource : options.noiseFrequencyMethod);
    }
}

// The whole text must be digits: from_chars takes no sign for an unsigned type, and `end` must
// reach the last character, so "-1" and "3a" give nullopt. With at most three characters, "012" is
// 12 and "0012" is refused.
std::optional<std::size_t> numberOf(std::string_view text) {
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size() || text.size() > 3)
        return std::nullopt;
    return n;
}

// [samples.all] or [patterns.all] first, then the single entries over it, whatever the
// order of the file.
template <typename ReadOne>
void readNumbered(Reader &r, const toml::table &table, std::string_view name, std::size_t first,
                  std::size_t last, ReadOne readOne) {
    // Pass 0 reads only "all" and pass 1 only the numbers. Digits sort before letters in the
    // table's key order, so a single pass would let "all" overwrite the single entries.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto &[key, node] : table) {
            const std::string label = std::string(name) + "." + std::string(key.str());
            const bool all = key.str() == allKey;
            if (pass == 0 && all) {
                if (const toml::table *t = tableOf(r, node, label))
                    readOne(*t, std::nullopt, label);
                continue;
            }
            if (pass == 0 || all)
                continue;
            const auto n = numberOf(key.str());
            // The bounds are the numbers used in the file, 1 to 31 for samples and 0 to 127 for
            // patterns. Subtracting `first` below gives the array index, so [samples.1] is element
            // 0.
            if (!n || *n < first || *n > last) {
                r.fail(key.source(), "no [" + label + "]: " + std::string(name) + " are " +
                                         std::to_string(first) + " to " + std::to_string(last) +
                                         ", or \"all\"");
                continue;
            }
            if (const toml::table *t = tableOf(r, node, label))
                readOne(*t, *n - first, label);
        }
}

// What may follow the opening brackets of a header: a bare key's characters, either quote, or ']'.
// An empty "[]" thus passes on to the parser.
bool isKeyStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '"' || c == '\'' || c == ']';
}

// What toml++ 3.3 must not be given, found before it reads the text: it has no answer for some
// characters beyond ASCII between the tokens (it reaches a point it marks unreachable), and it
// takes a table header that names no table ("[=", "[ ", "[[" and the end of the line) for a
// key without looking. A settings text needs neither: its texts are ASCII (the writer escapes
// every other byte) and only comments may hold more, and no line inside a value starts with
// "[", so every such line is read as a header.
std::optional<SettingsError> unsafeForParser(std::string_view text) {
    // What the scan is inside of. It tells a '#' or '[' within a text from one that begins a
    // comment or a header.
    enum class In { code, comment, basic, literal, multiBasic, multiLiteral };
    In in = In::code;
    std::size_t line = 1;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const std::string_view rest = text.substr(i);
        if (c == '\n') {
            ++line;
            lineStart = true;
            // Comments and single-line texts end with their line. An unclosed text goes back to
            // code here, and reporting it is left to the parser.
            if (in == In::comment || in == In::basic || in == In::literal)
                in = In::code;
            continue;
        }
        // Every UTF-8 character beyond ASCII has this top bit set in all its bytes, so a byte
        // order mark at the start is refused too.
        if (static_cast<unsigned char>(c) >= 0x80 && in != In::comment)
            return SettingsError{line, "characters beyond ASCII only in comments; in a text "
                                       "write them as \\u escapes"};
        // Blanks leave lineStart set, so an indented "[" still counts as the first on its line.
        const bool startsLine = lineStart && c != ' ' && c != '\t';
        if (startsLine)
            lineStart = false;
        switch (in) {
        case In::code:
            if (startsLine && c == '[') {
                // Looks ahead without moving `i`, past blanks and a second "[": "[ [name" is
                // accepted, while "[=" or a "[" that ends the text is not.
                std::size_t j = i + 1;
                const auto blanks = [&] {
                    while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
                        ++j;
                };
                blanks();
                if (j < text.size() && text[j] == '[') {
                    ++j;
                    blanks();
                }
                if (j >= text.size() || !isKeyStart(text[j]))
                    return SettingsError{line, "a table header must name its table: [name]"};
            }
            // Triple quotes are tested first; skipping two characters here and one in the loop's
            // own step passes all three. An empty text "" needs no case: its first quote opens a
            // basic text and the second closes it.
            if (c == '#')
                in = In::comment;
            else if (c == '"')
                in = rest.starts_with("\"\"\"") ? (i += 2, In::multiBasic) : In::basic;
            else if (c == '\'')
                in = rest.starts_with("'''") ? (i += 2, In::multiLiteral) : In::literal;
            break;
        case In::basic:
        case In::multiBasic:
            // Skips the escaped character, so \" does not end the text. A newline after the
            // backslash is not skipped, because it must still reach the line count above.
            if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
            else if (in == In::basic && c == '"')
                in = In::code;
            else if (rest.starts_with("\"\"\"")) {
                i += 2;
                in = In::code;
            }
            break;
        // Literal texts have no escapes, so a backslash is an ordinary character and the next
        // quote ends the text.
        case In::literal:
            if (c == '\'')
                in = In::code;
            break;
        case In::multiLiteral:
            if (rest.starts_with("'''")) {
                i += 2;
                in = In::code;
            }
            break;
        case In::comment:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

bool readSettingsText(std::string_view text, OptionSet &options, ConversionSettings &settings,
                      SettingsError &error) {
    error = {};
    if (const auto unsafe = unsafeForParser(text)) {
        error = *unsafe;
        return false;
    }
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
        error.line = parsed.error().source().begin.line;
        error.message = std::string(parsed.error().description());
        return false;
    }
    Reader r{error};
    // The copies start from the caller's values, so a key absent from the text keeps its setting.
    // They are handed back only after the whole table was read without a fault.
    OptionSet o = options;
    ConversionSettings s = settings;
    // "volume" at this level is the loudness curve; the key of the same name inside a sample's
    // table is that sample's level and is read by readSample.
    for (const auto &[key, node] : parsed.table()) {
        const std::string_view k = key.str();
        if (k == "format")
            readChoice(r, node, k, songDataFormatOf, s.format);
        else if (k == "tuning")
            readChoice(r, node, k, tuningRuleOf, s.tuning);
        else if (k == "volume")
            readChoice(r, node, k, volumeCurveOf, s.volume);
        else if (k == "one_shot")
            readChoice(r, node, k, oneShotLengthOf, s.oneShot);
        else if (k == "tempo")
            readChoice(r, node, k, tempoRuleOf, s.tempo);
        else if (k == "structure")
            readChoice(r, node, k, structureRuleOf, s.structure);
        else if (k == "output") {
            if (const toml::table *t = tableOf(r, node, k))
                readOutput(r, *t, o);
        } else if (k == "samples") {
            if (const toml::table *t = tableOf(r, node, k))
                readNumbered(r, *t, k, 1, sampleCount,
                             [&](const toml::table &one, auto index, std::string_view label) {
                                 readSample(r, one, index, label, o, s);
                             });
        } else if (k == "patterns") {
            if (const toml::table *t = tableOf(r, node, k))
                readNumbered(r, *t, k, 0, patternSlots - 1,
                             [&](const toml::table &one, auto index, std::string_view label) {
                                 readPattern(r, one, index, label, o);
                             });
        } else {
            unknownKey(r, key, "");
        }
    }
    if (r.failed)
        return false;
    options = o;
    settings = s;
    return true;
}

SettingsLoadResult loadSettingsFile(std::string_view fileName, OptionSet &options,
                                    ConversionSettings &settings, SettingsError &error) {
    std::vector<std::uint8_t> bytes;
    int reason = 0;
    // Asking for one byte more than the limit lets the check below tell a file of exactly 1048576
    // bytes, which is accepted, from a longer one.
    if (!readWholeFile(fileName, bytes, settingsFileLimitBytes + 1, &reason)) {
        error = {0, openFailureReason(reason)};
        return SettingsLoadResult::cannotOpen;
    }
    if (bytes.size() > settingsFileLimitBytes) {
        error = {0, "longer than " + std::to_string(settingsFileLimitBytes / 1024) + " KB"};
        return SettingsLoadResult::invalid;
    }
    // A view of `bytes`, not a copy, so the vector must outlive the parse. An empty file is a text
    // without keys: the result is ok and nothing changes.
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return readSettingsText(text, options, settings, error) ? SettingsLoadResult::ok
                                                            : SettingsLoadResult::invalid;
}

MessageLines settingsLoadMessage(SettingsLoadResult result, std::string_view fileName,
                                 const SettingsError &error) {
    switch (result) {
    case SettingsLoadResult::cannotOpen:
        return {"Couldn't open settings file:", std::string(fileName)};
    default:
        break;
    }
    std::string where = "Settings file " + std::string(fileName);
    if (error.line != 0)
        where += ", line " + std::to_string(error.line);
    return {where + ":", error.message};
}

} // namespace warbler
