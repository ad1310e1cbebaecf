#include "tests/fuzz/assembly_text.h"

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/song_data.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/files.h"

namespace warbler::fuzz {

namespace {

using Lines = std::vector<std::string_view>;

// The program sections' lines as the writer's tables count them: 122 with any options (the
// call of the replay routine moves between the IRQ handler and the main loop, two lines
// either way), 5 more for the Game Gear stereo constant and code, 19 for the VDP call and
// the VDP register routine.
std::size_t programLines(const OptionSet &options) {
    std::size_t lines = 122;
    if (options.gameGearStereo != 0)
        lines += 5;
    if (options.vdpCode == 2)
        lines += 19;
    return lines;
}

constexpr std::size_t orderLines = 17;   // 16 of eight entries, then the spare entry
constexpr std::size_t patternLines = 33; // the comment, then 32 of two rows each
constexpr std::size_t songNameBytes = 20;

// The text cut at its CR LF line ends, none of which is missing, and no CR or LF elsewhere.
Lines splitLines(std::string_view text) {
    require(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n",
            "the text ends with a line end");
    Lines lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        const std::string_view line = text.substr(start, end - start);
        require(line.find_first_of("\r\n") == std::string_view::npos,
                "no line holds a CR or an LF");
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

bool isControlByte(char c) {
    const auto byte = static_cast<std::uint8_t>(c);
    return byte < 0x20 || byte == 0x7F;
}

// What an assembler string holds as it is: not a control byte, which could end the line or
// do something else, nor the quote that ends the string, nor the backslash of an escape.
bool fitsInString(char c) {
    return !isControlByte(c) && c != '"' && c != '\\';
}

// `line` is `prefix`, the bytes of `quoted` with each control byte shown as "?", and a quote.
void requireQuotedComment(std::string_view line, std::string_view prefix, std::string_view quoted) {
    require(line.size() == prefix.size() + quoted.size() + 1 && line.starts_with(prefix) &&
                line.back() == '"',
            "a banner line quotes the whole name between its quotes");
    for (std::size_t i = 0; i < quoted.size(); ++i)
        require(line[prefix.size() + i] == (isControlByte(quoted[i]) ? '?' : quoted[i]),
                "a banner line shows the name's bytes, a control byte as ?");
}

// Decimal numbers 0..`largest` without leading zeros, separated by commas, after `prefix`.
std::vector<unsigned> numberList(std::string_view line, std::string_view prefix, unsigned largest) {
    require(line.starts_with(prefix), "a data line begins with its directive");
    std::vector<unsigned> numbers;
    for (std::string_view rest = line.substr(prefix.size());;) {
        const std::size_t comma = rest.find(',');
        const std::string_view digits = rest.substr(0, comma);
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        require(error == std::errc{} && end == digits.data() + digits.size() &&
                    (digits.size() == 1 || digits.front() != '0') && value <= largest,
                "a data line holds plain decimal numbers in range, nothing else");
        numbers.push_back(value);
        if (comma == std::string_view::npos)
            return numbers;
        rest = rest.substr(comma + 1);
    }
}

// Reads the song data lines from `at` on and checks that they hold `block`.
void requireSongData(const Lines &lines, std::size_t &at, const Module &module,
                     const std::vector<std::uint8_t> &block) {
    require(lines.size() >= at + orderLines + 1 + patternLines * (module.highestPattern + 1u),
            "every pattern has its lines");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < orderLines; ++i) {
        const std::vector<unsigned> entries = numberList(lines[at++], ".db ", 255);
        require(entries.size() == (i + 1 < orderLines ? 8u : 1u),
                "the order lines hold eight entries, the last one the spare entry");
        bytes.insert(bytes.end(), entries.begin(), entries.end());
    }
    require(lines[at++].empty(), "an empty line follows the order list");
    for (std::size_t p = 0; p <= module.highestPattern; ++p) {
        require(lines[at++] == "; Pattern " + std::to_string(p) + ":",
                "each pattern begins with its comment line");
        for (std::size_t j = 0; j + 1 < patternLines; ++j) {
            const std::vector<unsigned> words = numberList(lines[at++], ".dw ", 65535);
            require(words.size() == 8, "a pattern line holds two rows of four words");
            for (const unsigned word : words) {
                bytes.push_back(static_cast<std::uint8_t>(word));
                bytes.push_back(static_cast<std::uint8_t>(word >> 8));
            }
        }
    }
    require(bytes == block, "the song data lines hold the song data block");
}

// Reads the ROM header's name lines from `at` on: each is a ".text" string of bytes that a
// string holds, or a ".db" line of bytes that it cannot hold, the two alternating, and
// together they are the 20 characters of the song name.
void requireHeaderName(const Lines &lines, std::size_t &at, const Module &module) {
    std::string name;
    int lastKind = -1;
    while (name.size() < songNameBytes) {
        require(at < lines.size(), "the song name's lines are complete");
        const std::string_view line = lines[at++];
        int kind = 0;
        if (line.starts_with(".text \"")) {
            require(line.size() > 8 && line.back() == '"', "a name string is quoted");
            const std::string_view text = line.substr(7, line.size() - 8);
            for (const char c : text)
                require(fitsInString(c), "a name string holds only what a string can");
            name += text;
        } else {
            kind = 1;
            for (const unsigned byte : numberList(line, ".db ", 255)) {
                require(!fitsInString(static_cast<char>(byte)),
                        "a name byte outside a string is one that a string cannot hold");
                name += static_cast<char>(byte);
            }
        }
        require(kind != lastKind, "strings and byte lines of the name alternate");
        lastKind = kind;
    }
    require(name == songNameText(module), "the header's name lines are the song name");
}

// The lines that the writer writes for a module without names.
Lines neutralLines(std::string &text, const OptionSet &options, const CalendarDate &date,
                   bool header) {
    TextSink sink;
    const Module neutral;
    if (header)
        writeRomHeader(sink, neutral, date);
    else
        writeProgramSections(sink, neutral, options);
    text = std::move(sink.memory);
    return splitLines(text);
}

void requireAssemblyText(std::string_view text, const Module &module, const OptionSet &options,
                         const CalendarDate &date, const std::vector<std::uint8_t> &block) {
    const Lines lines = splitLines(text);
    std::string programText;
    const Lines program = neutralLines(programText, options, date, false);
    require(program.size() == programLines(options),
            "the program sections have the lines their tables give for the options");
    require(lines.size() > program.size() + 2, "the program sections are complete");
    for (std::size_t i = 0; i < program.size(); ++i) {
        if (i == 1)
            requireQuotedComment(lines[i], "; Original MOD file: \"", module.fileName);
        else if (i == 2)
            requireQuotedComment(lines[i], "; Original MOD name: \"", songNameText(module));
        else
            require(lines[i] == program[i], "the names change no other line of the program");
    }
    std::size_t at = program.size();
    require(lines[at] == "" && lines[at + 1] == "TRILLO_SONG:", "the song label follows");
    at += 2;
    requireSongData(lines, at, module, block);

    // The ROM header: a neutral name takes one line, the fourth.
    std::string headerText;
    const Lines header = neutralLines(headerText, options, date, true);
    constexpr std::size_t nameLine = 3;
    require(lines.size() >= at + nameLine, "the ROM header follows the song data");
    for (std::size_t i = 0; i < nameLine; ++i)
        require(lines[at++] == header[i], "the ROM header begins as always");
    requireHeaderName(lines, at, module);
    require(lines.size() - at == header.size() - nameLine - 1,
            "the ROM header has its lines and nothing follows them");
    for (std::size_t i = nameLine + 1; i < header.size(); ++i)
        require(lines[at++] == header[i], "the names change no other line of the ROM header");
}

} // namespace

MemoryConversion convertInMemory(const std::vector<std::uint8_t> &bytes, const Module &module,
                                 const OptionSet &options, const CalendarDate &date) {
    ByteFile file;
    openMemory(file, bytes);
    TextSink out;
    MemoryConversion conversion;
    conversion.state = runConversion(out, file, module, options, date, ConversionHooks{});
    conversion.readFailed = file.failed;
    conversion.text = std::move(out.memory);
    closeFile(file);
    return conversion;
}

MemoryConversion requireConversion(const std::vector<std::uint8_t> &bytes, const Module &module,
                                   const OptionSet &options, const CalendarDate &date) {
    const Module moduleBefore = module;
    const OptionSet optionsBefore = options;
    MemoryConversion first = convertInMemory(bytes, module, options, date);

    ByteFile file;
    openMemory(file, bytes);
    ConversionState blockState;
    const std::vector<std::uint8_t> block = songDataBlock(file, module, options, blockState);
    require(block.size() == songDataBytes(module), "the block has the size the song shows");
    require(blockState.effectCounts == first.state.effectCounts && file.failed == first.readFailed,
            "the block is made as the conversion writes it");
    requireAssemblyText(first.text, module, options, date, block);
    require(module == moduleBefore && options == optionsBefore,
            "a conversion changes neither the module nor the options");
    return first;
}

} // namespace warbler::fuzz
