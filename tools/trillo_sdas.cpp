/*
 * Translates a Z80 replay routine, line by line, into the syntax of sdasz80. readSource first
 * gathers the names, constants and RAM blocks; from these come the opening comment and the RAM
 * area, and then translateLine sorts each source line into a blank or comment, a statement, a
 * constant or a label. A Translator is handed through the steps and collects the output, the names
 * defined and used, and the first error. Names are checked only after the last line, since a
 * routine may use a label before defining it.
 */
#include "tools/trillo_sdas.h"

#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "tools/trillo_sdas_source.h"

namespace warbler {

namespace {

using sdas::isNameCharacter;
using sdas::isNameStart;
using sdas::trimBlanks;

// A variable's name and its size in bytes, which writeVariables turns into a label with a ".ds" of
// that size.
struct Variable {
    std::string_view name;
    int bytes;
};

// The seven variables, in the order and with the widths the generated program gives them.
constexpr std::array<Variable, 7> variables = {{{"TRILLO_PATTERN_ADDRESS", 2},
                                                {"TRILLO_SONG_START", 2},
                                                {"TRILLO_SONG_POSITION", 1},
                                                {"TRILLO_PATTERN_POSITION", 1},
                                                {"TRILLO_CURRENT_SPEED", 1},
                                                {"TRILLO_SPEED_COUNTER", 1},
                                                {"TRILLO_SOUND_DISABLED", 1}}};

// Ties a label of the routine to the C symbol that label() writes in front of it.
struct EntryPoint {
    std::string_view name;
    std::string_view cName;
    std::string_view firstLine; // code of the C entry before the routine's own, or empty
    bool required;              // one of the three every routine has
};

// label() puts this between the C name and the routine's own label, so only callers by the C name
// run it; assembly code entering at the routine's own label skips it.
constexpr std::string_view disableFirst =
    "  di                              ; returns with interrupts disabled";

// SDCC's default calling convention (__sdcccall(1)) passes a first 16-bit argument in HL,
// where the starts take the song or the bank, a first 8-bit one in A and a second in L, as
// the game calls take them, returns 8 bits in A, and lets a callee change A to L and IY; the
// routine keeps IX and IY. A tick must not run while a start sets the variables up.
constexpr std::array<EntryPoint, 13> entryPoints = {{
    {"TRILLO_INITIATE_NEW_SONG", "_trillo_init", disableFirst, true},
    {"TRILLO_PLAY_NEXT_NOTE", "_trillo_play", "", true},
    {"TRILLO_TOGGLE_SOUND", "_trillo_toggle", "", true},
    {"TRILLO_START_BANK", "_trillo_start_bank", "", false},
    {"TRILLO_PLAY_SONG", "_trillo_play_song", "", false},
    {"TRILLO_STOP_SONG", "_trillo_stop", "", false},
    {"TRILLO_PAUSE_SONG", "_trillo_pause", "", false},
    {"TRILLO_RESUME_SONG", "_trillo_resume", "", false},
    {"TRILLO_FADE_OUT", "_trillo_fade_out", "", false},
    {"TRILLO_SET_VOLUME", "_trillo_volume", "", false},
    {"TRILLO_PLAY_EFFECT", "_trillo_sfx", "", false},
    {"TRILLO_SONG_STATE", "_trillo_song_state", "", false},
    {"TRILLO_EFFECT_PLAYING", "_trillo_sfx_playing", "", false},
}};

// Must equal the number of rows above marked as required, as translateTrilloToSdas compares the
// entry points found with it.
constexpr std::size_t requiredEntryPoints = 3;

// A routine with this entry point has the game calls.
constexpr std::string_view gameEntryPoint = "TRILLO_START_BANK";

// The file's opening comment: what it is, where it comes from, its C entry points.
std::string header(const SdasNames &names, bool gameCalls) {
    // "trillo.s" gives "trillo", which names the C header and the module and, in capitals, the
    // title; a name without a dot is taken whole.
    const std::string_view stem = names.output.substr(0, names.output.rfind('.'));
    std::string routine(stem);
    for (char &c : routine)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string source(names.source);
    const std::string cHeader = std::string(stem) + ".h";
    const std::string entries =
        gameCalls
            ? "; C entry points, declared in " + cHeader +
                  " (SDCC's calling convention\n"
                  "; __sdcccall(1)): trillo_init (the song in HL) and trillo_start_bank (the\n"
                  "; bank in HL) disable interrupts and return with them disabled;\n"
                  "; trillo_play, trillo_toggle and the game calls. The entry points' own\n"
                  "; names are global too, for games in assembly. The variables are in the\n"
                  "; area _TRILLO_RAM, which the game's linker places in RAM; the code is in\n"
                  "; _CODE.\n"
            : "; C entry points, declared in " + cHeader +
                  " (SDCC's calling convention\n"
                  "; __sdcccall(1)): trillo_init (the song in HL) disables interrupts and\n"
                  "; returns with them disabled; trillo_play and trillo_toggle. The entry\n"
                  "; points' own names are global too, for games in assembly. The variables\n"
                  "; are in the area _TRILLO_RAM, which the game's linker places in RAM; the\n"
                  "; code is in _CODE.\n";
    return ";=============================================================================\n"
           "; " +
           routine +
           " replay routine in the syntax of sdasz80, for games built with SDCC\n"
           ";=============================================================================\n"
           "; Made from " +
           source + " by tools/make-trillo-s: change " + source +
           " and\n"
           "; make this file again (build/tools/make-trillo-s player/" +
           source + "\n; player/" + std::string(names.output) + ").\n;\n" + entries +
           "\n  .module " + std::string(stem) + "\n\n";
}

// For comparisons and look-ups only: the text written out keeps the case of the source.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isRegisterOrCondition(std::string_view word) {
    // "c" stands for both the register and the carry condition. Names here are copied without "#"
    // as operands, and are not noted as symbols that need a definition.
    static const std::set<std::string, std::less<>> names = {
        "a",  "b",  "c",  "d",   "e",   "h",   "l",   "i",  "r", "af", "af'", "bc", "de", "hl",
        "sp", "ix", "iy", "ixh", "ixl", "iyh", "iyl", "nz", "z", "nc", "po",  "pe", "p",  "m"};
    return names.contains(lower(word));
}

// True when the whole text is one name; empty text and a leading digit are refused.
bool isName(std::string_view text) {
    if (text.empty() || !isNameStart(text[0]))
        return false;
    for (char c : text) {
        if (!isNameCharacter(c))
            return false;
    }
    return true;
}

// The state of one translation. `defined` and `used` grow side by side and are compared at the
// end; a set `error` stops the work after the current line.
struct Translator {
    std::string out;
    std::string error;
    std::size_t lineNumber = 0;
    std::set<std::string, std::less<>> defined;
    std::vector<std::pair<std::string, std::size_t>> used; // name, line of its first use
    std::size_t entryPointsFound = 0;                      // of the required ones
    sdas::SourceFacts facts;

    // Keeps the first error, so a failure that follows from it cannot hide the cause. The message
    // carries the line now being read, so lineNumber must be advanced before a line is translated.
    bool fail(std::string_view what) {
        if (error.empty())
            error = std::to_string(lineNumber) + ": " + std::string(what);
        return false;
    }

    // The RAM names are entered before the first source line is read, so a label or constant that
    // repeats one of them is caught here too.
    void define(std::string_view name) {
        if (!defined.insert(std::string(name)).second)
            fail("\"" + std::string(name) + "\" is defined twice");
    }
};

// An expression with "$" hexadecimal written as "0x"; the names it uses are noted. In an
// instruction's operand a "$" alone is the instruction's own address, as "." is in sdasz80;
// elsewhere (data, constants) it is refused: there the assemblers need not agree on it.
std::optional<std::string> expression(Translator &t, std::string_view text,
                                      bool inInstruction = false) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '$') {
            // Takes the longest run of hexadecimal digits: "$1F" becomes "0x1F", while "$+2" has
            // no digit after the "$" and, in an instruction, becomes ".+2".
            std::size_t end = i + 1;
            while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])))
                ++end;
            if (end == i + 1 && inInstruction) {
                out += '.';
                ++i;
                continue;
            }
            if (end == i + 1) {
                t.fail("a lone \"$\" outside an instruction");
                return std::nullopt;
            }
            out += "0x";
            out += text.substr(i + 1, end - i - 1);
            i = end;
        } else if (isNameCharacter(c)) {
            // Decimal numbers pass through here as well, as digits are name characters; they are
            // copied but not noted, since they cannot start a name.
            std::size_t end = i;
            while (end < text.size() && isNameCharacter(text[end]))
                ++end;
            const std::string_view word = text.substr(i, end - i);
            if (isNameStart(c) && !isRegisterOrCondition(word))
                t.used.emplace_back(std::string(word), t.lineNumber);
            out += word;
            i = end;
        } else if (c == '"' || c == '\'') {
            // Refused rather than copied. The apostrophe of "af'" does not get this far, because
            // operand() recognises that register pair first.
            t.fail("a quoted text");
            return std::nullopt;
        } else {
            // Operators, parentheses and blanks are copied unchanged.
            out += c;
            ++i;
        }
    }
    return out;
}

// "(IX+d)", "(IX-d)" or "(IY...)" as sdasz80 writes an indexed operand, "d(ix)" and
// "-d(ix)"; nothing for another operand. A displacement in parentheses is refused, as sdasz80
// would read its first parenthesis as memory.
std::optional<std::string> indexedOperand(Translator &t, std::string_view inside) {
    if (inside.size() < 2 ||
        (lower(inside.substr(0, 2)) != "ix" && lower(inside.substr(0, 2)) != "iy"))
        return std::nullopt;
    const std::string_view index = inside.substr(0, 2);
    const std::string_view rest = trimBlanks(inside.substr(2));
    // "(IX)" alone, or a longer name that merely begins with these two letters, has no sign next
    // and is left to the caller as ordinary parentheses.
    if (rest.empty() || (rest.front() != '+' && rest.front() != '-'))
        return std::nullopt;
    const std::string_view displacement = trimBlanks(rest.substr(1));
    if (displacement.find_first_of("()") != std::string_view::npos) {
        t.fail("an index displacement with parentheses");
        return std::nullopt;
    }
    const std::optional<std::string> value = expression(t, displacement, true);
    if (!value)
        return std::nullopt;
    // The sign stays in front of the first term, so "(IX-3)" becomes "-3(IX)", and in "(IX-A+B)"
    // the value remains -A+B.
    return (rest.front() == '-' ? "-" : "") + *value + "(" + std::string(index) + ")";
}

// One operand of an instruction: registers and conditions as they are, memory and ports in
// parentheses, jump targets, bit numbers and interrupt modes bare, every other value "#".
std::optional<std::string> operand(Translator &t, std::string_view mnemonic, std::size_t index,
                                   std::size_t count, std::string_view text) {
    // Must come before the expression is read, which would refuse the quote in "af'" and note "hl"
    // as an undefined name.
    if (isRegisterOrCondition(text))
        return std::string(text);
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        const std::string_view inside = trimBlanks(text.substr(1, text.size() - 2));
        if (const std::optional<std::string> indexed = indexedOperand(t, inside))
            return indexed;
        // An empty result from indexedOperand means either another kind of operand or a refused
        // one; only the error tells them apart, and a refused one must not be tried again as plain
        // memory.
        if (!t.error.empty())
            return std::nullopt;
        const std::optional<std::string> inner = expression(t, inside, true);
        return inner ? std::optional<std::string>("(" + *inner + ")") : std::nullopt;
    }
    // Only the last operand is a target: in "jp nz,LOOP" the condition has already been returned
    // above, and LOOP, index 1 of 2, stays bare.
    const bool target =
        (mnemonic == "jp" || mnemonic == "jr" || mnemonic == "call" || mnemonic == "djnz") &&
        index + 1 == count;
    // In "set 3,a" the 3 is index 0 and stays bare, whereas the 3 in "ld a,3" becomes "#3".
    const bool bitNumber =
        (mnemonic == "bit" || mnemonic == "set" || mnemonic == "res") && index == 0;
    const std::optional<std::string> value = expression(t, text, true);
    if (!value || target || bitNumber || mnemonic == "im" || mnemonic == "rst")
        return value;
    return "#" + *value;
}

// Splits at each comma without regard to quotes; a quoted comma still ends in an error, as
// expression() refuses the quote left in the pieces. Empty text gives no parts, which suits
// instructions such as "ret".
std::vector<std::string_view> splitOperands(std::string_view text) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        parts.push_back(trimBlanks(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

// An indented line: an instruction, or ".db" / ".dw" data.
std::optional<std::string> statement(Translator &t, std::string_view code) {
    const std::size_t blank = code.find_first_of(" \t");
    // Lower case serves the tests here and in operand(); the output below takes the word as the
    // source has it.
    const std::string mnemonic = lower(code.substr(0, blank));
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view{} : trimBlanks(code.substr(blank));
    const bool data = mnemonic == ".db" || mnemonic == ".dw";
    if (mnemonic.starts_with(".") && !data) {
        t.fail("the directive \"" + mnemonic + "\"");
        return std::nullopt;
    }
    // Only the form of the word is checked, not whether the Z80 knows it. Data directives need the
    // exemption because their leading dot makes isName false.
    if (!isName(mnemonic) && !data) {
        t.fail("no instruction");
        return std::nullopt;
    }
    std::string out(code.substr(0, blank));
    const std::vector<std::string_view> parts = splitOperands(rest);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Data goes through expression() directly, so its values get no "#" and a lone "$" is
        // refused.
        const std::optional<std::string> op =
            data ? expression(t, parts[i]) : operand(t, mnemonic, i, parts.size(), parts[i]);
        if (!op)
            return std::nullopt;
        out += (i == 0 ? " " : ", ") + *op;
    }
    return out;
}

// The line's code with its comment kept in the column it had, or one blank after the code.
void emit(Translator &t, std::string_view indent, const std::string &code, std::string_view comment,
          std::size_t commentColumn) {
    std::string line = std::string(indent) + code;
    if (!comment.empty()) {
        // At least one blank parts code and comment. For example "  ld a,5  ; x" has its comment
        // at column 10, but "  ld a, #5" is already 10 characters long, so the comment moves to
        // 11. Without a comment the column may be npos and is not read.
        line.resize(std::max(line.size() + 1, commentColumn), ' ');
        line += comment;
    }
    t.out += line + "\n";
}

// Writes a label, for an entry point with its C name as a second global label before it.
// TRILLO_INITIATE_NEW_SONG gives "_trillo_init::", the "di" line and then its own name with "::",
// so the C entry runs on into the routine.
void label(Translator &t, std::string_view name, std::string_view comment,
           std::size_t commentColumn) {
    t.define(name);
    for (const EntryPoint &entry : entryPoints) {
        if (name != entry.name)
            continue;
        // define() reports a repeated label as an error, so in a translation without errors a
        // count of three means that each required entry point occurs once.
        t.entryPointsFound += entry.required ? 1 : 0;
        t.out += std::string(entry.cName) + "::\n";
        if (!entry.firstLine.empty())
            t.out += std::string(entry.firstLine) + "\n";
        emit(t, "", std::string(name) + "::", comment, commentColumn);
        return;
    }
    // A single colon leaves the label local to the module, so it cannot clash with the game's own
    // symbols.
    emit(t, "", std::string(name) + ":", comment, commentColumn);
}

// True for a RAM block whose address the source itself sets with a constant line; translateLine
// must then drop that line.
bool isPlacedRam(const Translator &t, std::string_view name) {
    for (const sdas::RamBlock &block : t.facts.ram) {
        if (block.placed && block.name == name)
            return true;
    }
    return false;
}

// Sorts a line by its first column, as readSource does: indented text or a leading dot is a
// statement, anything else must be a constant or a label.
void translateLine(Translator &t, std::string_view line) {
    const std::size_t semicolon = line.find(';');
    const std::string_view comment =
        semicolon == std::string_view::npos ? std::string_view{} : line.substr(semicolon);
    const std::string_view code = line.substr(0, semicolon);
    const std::string_view text = trimBlanks(code);
    // Blank lines and pure comments are copied whole, with their indentation.
    if (text.empty()) {
        t.out += std::string(line) + "\n";
        return;
    }
    const std::string_view indent = code.substr(0, code.find_first_not_of(" \t"));
    if (!indent.empty() || text.front() == '.') {
        // On failure nothing is written for the line; the error is already set and ends the
        // caller's loop.
        if (const std::optional<std::string> out = statement(t, text))
            emit(t, indent, *out, comment, semicolon);
        return;
    }
    if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
        const std::string_view name = trimBlanks(text.substr(0, equals));
        if (!isName(name)) {
            t.fail("a constant without a name");
            return;
        }
        // writeVariables has already made this name a label in the RAM area, and writing the
        // constant too would define it twice. A comment takes the line's place, and the fixed
        // address is dropped in favour of the linker's.
        if (isPlacedRam(t, name)) {
            t.out += "; " + std::string(name) + ": a label of the area " +
                     std::string(trilloRamArea) + "\n";
            return;
        }
        t.define(name);
        if (const std::optional<std::string> value =
                expression(t, trimBlanks(text.substr(equals + 1))))
            emit(t, "", std::string(name) + " = " + *value, comment, semicolon);
        return;
    }
    // The colon must end the code, so a label followed by an instruction on the same line is
    // refused below.
    if (text.back() == ':' && isName(text.substr(0, text.size() - 1))) {
        label(t, text.substr(0, text.size() - 1), comment, semicolon);
        return;
    }
    t.fail("neither a label alone on its line nor a constant");
}

// Reserves the routine's RAM and defines its names, which must happen before the source lines are
// translated. The known variables come first, in table order, then the blocks in the order of
// their size constants.
void writeVariables(Translator &t) {
    t.out += "  .area " + std::string(trilloRamArea) + "\n";
    const auto variable = [&](std::string_view name, const std::string &bytes) {
        std::string line = std::string(name) + ":";
        line.resize(25, ' ');
        t.out += line + ".ds " + bytes + "\n";
        t.define(name);
    };
    for (const Variable &v : variables) {
        // A variable that the routine does not mention takes no RAM.
        if (t.facts.words.contains(v.name))
            variable(v.name, std::to_string(v.bytes));
    }
    for (const sdas::RamBlock &block : t.facts.ram)
        variable(block.name, std::to_string(block.bytes));
    // Switches back from RAM, so that the translated lines that follow land in the code area.
    t.out += "\n  .area " + std::string(trilloCodeArea) + "\n\n";
}

} // namespace

SdasTranslation translateTrilloToSdas(std::string_view source, const SdasNames &names) {
    Translator t;
    // Comes first because the opening comment depends on the labels found and the RAM area on the
    // words and sizes. Its error is returned with no text at all.
    t.facts = sdas::readSource(source);
    if (!t.facts.error.empty())
        return {"", t.facts.error};
    t.out = header(names, t.facts.labels.contains(gameEntryPoint));
    writeVariables(t);
    for (const std::string_view line : sdas::sourceLines(source)) {
        // Counted before the line is translated, so messages and noted uses number lines from 1.
        ++t.lineNumber;
        translateLine(t, line);
        if (!t.error.empty())
            break;
    }
    // Uses are kept in source order and the first error stands, so the earliest undefined name is
    // the one reported.
    for (const auto &[name, line] : t.used) {
        if (!t.defined.contains(name) && t.error.empty())
            t.error = std::to_string(line) + ": \"" + name +
                      "\" is neither the routine's own nor one of its variables";
    }
    // Checked only without another error: a translation that broke off early may not have reached
    // all the entry points, and the message would then mislead.
    if (t.error.empty() && t.entryPointsFound != requiredEntryPoints)
        t.error = "the routine lacks one of its three entry points";
    return {std::move(t.out), std::move(t.error)};
}

} // namespace warbler
