#include "tools/trillo_sdas.h"

#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace warbler {

namespace {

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

struct EntryPoint {
    std::string_view name;
    std::string_view cName;
    std::string_view firstLine; // code of the C entry before the routine's own, or empty
    bool required;              // one of the three every routine has
};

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

constexpr std::size_t requiredEntryPoints = 3;

// The game calls' RAM: in the including file's RAM at TRILLO_GAME_RAM, its size
// TRILLO_GAME_RAM_BYTES; in trillo.s a label of the RAM area with that many bytes.
constexpr std::string_view gameRam = "TRILLO_GAME_RAM";
constexpr std::string_view gameRamBytes = "TRILLO_GAME_RAM_BYTES";

constexpr std::string_view header =
    ";=============================================================================\n"
    "; TRILLO replay routine in the syntax of sdasz80, for games built with SDCC\n"
    ";=============================================================================\n"
    "; Made from TRILLO_GAME.INC by tools/make-trillo-s: change TRILLO_GAME.INC and\n"
    "; make this file again (build/tools/make-trillo-s player/TRILLO_GAME.INC\n"
    "; player/trillo.s).\n"
    ";\n"
    "; C entry points, declared in trillo.h (SDCC's calling convention\n"
    "; __sdcccall(1)): trillo_init (the song in HL) and trillo_start_bank (the\n"
    "; bank in HL) disable interrupts and return with them disabled;\n"
    "; trillo_play, trillo_toggle and the game calls. The entry points' own\n"
    "; names are global too, for games in assembly. The variables are in the\n"
    "; area _TRILLO_RAM, which the game's linker places in RAM; the code is in\n"
    "; _CODE.\n"
    "\n"
    "  .module trillo\n"
    "\n";

std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool isRegisterOrCondition(std::string_view word) {
    static const std::set<std::string, std::less<>> names = {
        "a",  "b",  "c",  "d",   "e",   "h",   "l",   "i",  "r", "af", "af'", "bc", "de", "hl",
        "sp", "ix", "iy", "ixh", "ixl", "iyh", "iyl", "nz", "z", "nc", "po",  "pe", "p",  "m"};
    return names.contains(lower(word));
}

bool isNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isName(std::string_view text) {
    if (text.empty() || !isNameStart(text[0]))
        return false;
    for (char c : text) {
        if (!isNameCharacter(c))
            return false;
    }
    return true;
}

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

struct Translator {
    std::string out;
    std::string error;
    std::size_t lineNumber = 0;
    std::set<std::string, std::less<>> defined;
    std::vector<std::pair<std::string, std::size_t>> used; // name, line of its first use
    std::size_t entryPointsFound = 0;                      // of the required ones
    std::string gameRamSize; // TRILLO_GAME_RAM_BYTES's value; empty: none

    bool fail(std::string_view what) {
        if (error.empty())
            error = std::to_string(lineNumber) + ": " + std::string(what);
        return false;
    }

    void define(std::string_view name) {
        if (!defined.insert(std::string(name)).second)
            fail("\"" + std::string(name) + "\" is defined twice");
    }
};

// An expression with "$" hexadecimal written as "0x"; the names it uses are noted.
std::optional<std::string> expression(Translator &t, std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '$') {
            std::size_t end = i + 1;
            while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])))
                ++end;
            if (end == i + 1) {
                t.fail("a lone \"$\" (the location counter is \".\" in sdasz80)");
                return std::nullopt;
            }
            out += "0x";
            out += text.substr(i + 1, end - i - 1);
            i = end;
        } else if (isNameCharacter(c)) {
            std::size_t end = i;
            while (end < text.size() && isNameCharacter(text[end]))
                ++end;
            const std::string_view word = text.substr(i, end - i);
            if (isNameStart(c) && !isRegisterOrCondition(word))
                t.used.emplace_back(std::string(word), t.lineNumber);
            out += word;
            i = end;
        } else if (c == '"' || c == '\'') {
            t.fail("a quoted text");
            return std::nullopt;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// One operand of an instruction: registers and conditions as they are, memory and ports in
// parentheses, jump targets, bit numbers and interrupt modes bare, every other value "#".
std::optional<std::string> operand(Translator &t, std::string_view mnemonic, std::size_t index,
                                   std::size_t count, std::string_view text) {
    if (isRegisterOrCondition(text))
        return std::string(text);
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        const std::optional<std::string> inner = expression(t, text.substr(1, text.size() - 2));
        return inner ? std::optional<std::string>("(" + *inner + ")") : std::nullopt;
    }
    const bool target =
        (mnemonic == "jp" || mnemonic == "jr" || mnemonic == "call" || mnemonic == "djnz") &&
        index + 1 == count;
    const bool bitNumber =
        (mnemonic == "bit" || mnemonic == "set" || mnemonic == "res") && index == 0;
    const std::optional<std::string> value = expression(t, text);
    if (!value || target || bitNumber || mnemonic == "im" || mnemonic == "rst")
        return value;
    return "#" + *value;
}

std::vector<std::string_view> splitOperands(std::string_view text) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        parts.push_back(trim(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

// An indented line: an instruction, or ".db" / ".dw" data.
std::optional<std::string> statement(Translator &t, std::string_view code) {
    const std::size_t blank = code.find_first_of(" \t");
    const std::string mnemonic = lower(code.substr(0, blank));
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view{} : trim(code.substr(blank));
    const bool data = mnemonic == ".db" || mnemonic == ".dw";
    if (mnemonic.starts_with(".") && !data) {
        t.fail("the directive \"" + mnemonic + "\"");
        return std::nullopt;
    }
    if (!isName(mnemonic) && !data) {
        t.fail("no instruction");
        return std::nullopt;
    }
    std::string out(code.substr(0, blank));
    const std::vector<std::string_view> parts = splitOperands(rest);
    for (std::size_t i = 0; i < parts.size(); ++i) {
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
        line.resize(std::max(line.size() + 1, commentColumn), ' ');
        line += comment;
    }
    t.out += line + "\n";
}

void label(Translator &t, std::string_view name, std::string_view comment,
           std::size_t commentColumn) {
    t.define(name);
    for (const EntryPoint &entry : entryPoints) {
        if (name != entry.name)
            continue;
        t.entryPointsFound += entry.required ? 1 : 0;
        t.out += std::string(entry.cName) + "::\n";
        if (!entry.firstLine.empty())
            t.out += std::string(entry.firstLine) + "\n";
        emit(t, "", std::string(name) + "::", comment, commentColumn);
        return;
    }
    emit(t, "", std::string(name) + ":", comment, commentColumn);
}

void translateLine(Translator &t, std::string_view line) {
    const std::size_t semicolon = line.find(';');
    const std::string_view comment =
        semicolon == std::string_view::npos ? std::string_view{} : line.substr(semicolon);
    const std::string_view code = line.substr(0, semicolon);
    const std::string_view text = trim(code);
    if (text.empty()) {
        t.out += std::string(line) + "\n";
        return;
    }
    const std::string_view indent = code.substr(0, code.find_first_not_of(" \t"));
    if (!indent.empty() || text.front() == '.') {
        if (const std::optional<std::string> out = statement(t, text))
            emit(t, indent, *out, comment, semicolon);
        return;
    }
    if (const std::size_t equals = text.find('='); equals != std::string_view::npos) {
        const std::string_view name = trim(text.substr(0, equals));
        if (!isName(name)) {
            t.fail("a constant without a name");
            return;
        }
        if (name == gameRam && !t.gameRamSize.empty()) {
            t.out += "; " + std::string(gameRam) + ": a label of the area " +
                     std::string(trilloRamArea) + "\n";
            return;
        }
        t.define(name);
        if (const std::optional<std::string> value = expression(t, trim(text.substr(equals + 1))))
            emit(t, "", std::string(name) + " = " + *value, comment, semicolon);
        return;
    }
    if (text.back() == ':' && isName(text.substr(0, text.size() - 1))) {
        label(t, text.substr(0, text.size() - 1), comment, semicolon);
        return;
    }
    t.fail("neither a label alone on its line nor a constant");
}

// The value of the line "TRILLO_GAME_RAM_BYTES = N" (N decimal digits) in `source` when it
// holds one and a line defining TRILLO_GAME_RAM; otherwise empty.
std::string gameRamSize(std::string_view source) {
    std::string size;
    bool placed = false;
    while (!source.empty()) {
        const std::size_t end = source.find('\n');
        const std::string_view line = source.substr(0, end);
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || line.starts_with(" ") || line.starts_with(";"))
            continue;
        const std::string_view name = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1, line.find(';') - equals - 1));
        if (name == gameRam)
            placed = true;
        if (name == gameRamBytes && !value.empty() &&
            value.find_first_not_of("0123456789") == std::string_view::npos)
            size = value;
    }
    return placed ? size : std::string();
}

void writeVariables(Translator &t) {
    t.out += "  .area " + std::string(trilloRamArea) + "\n";
    const auto variable = [&](std::string_view name, const std::string &bytes) {
        std::string line = std::string(name) + ":";
        line.resize(25, ' ');
        t.out += line + ".ds " + bytes + "\n";
        t.define(name);
    };
    for (const Variable &v : variables)
        variable(v.name, std::to_string(v.bytes));
    if (!t.gameRamSize.empty())
        variable(gameRam, t.gameRamSize);
    t.out += "\n  .area " + std::string(trilloCodeArea) + "\n\n";
}

} // namespace

SdasTranslation translateTrilloToSdas(std::string_view source) {
    Translator t;
    t.out = header;
    t.gameRamSize = gameRamSize(source);
    writeVariables(t);
    while (!source.empty() && t.error.empty()) {
        const std::size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ++t.lineNumber;
        translateLine(t, line);
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    }
    for (const auto &[name, line] : t.used) {
        if (!t.defined.contains(name) && t.error.empty())
            t.error = std::to_string(line) + ": \"" + name +
                      "\" is neither the routine's own nor one of its variables";
    }
    if (t.error.empty() && t.entryPointsFound != requiredEntryPoints)
        t.error = "the routine lacks one of its three entry points";
    return {std::move(t.out), std::move(t.error)};
}

} // namespace warbler
