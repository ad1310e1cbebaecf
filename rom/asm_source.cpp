/*
 * Rewrites assembly text for GNU as and searches it for a few kinds of line, one line at a time
 * and without parsing instructions in general. forEachLine cuts the text into views, and each
 * public function hands it a lambda that collects the result. The helpers shorten string_views and
 * copy nothing, so the caller's text must outlive those views. translatedLine decides about one
 * line for gnuAsSource, while sourceUpToHeader and portsWritten strip comments with codeOf first.
 * portsWritten goes through its texts twice, because it needs the constants before it can name the
 * ports.
 */
#include "rom/asm_source.h"

#include <map>
#include <optional>

namespace warbler {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view skipBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view trimEnd(std::string_view s) {
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Takes `word` (in any letter case) from the front of `s`.
bool take(std::string_view &s, std::string_view word) {
    // Only the letters of `s` are lowered before comparing, so `word` has to be given in lower
    // case. On a mismatch `s` is left as it was.
    if (s.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(s[i]) != word[i])
            return false;
    s.remove_prefix(word.size());
    return true;
}

// Takes a directive and the blanks that must follow it.
bool takeDirective(std::string_view &s, std::string_view directive) {
    // Matching on a copy leaves `s` untouched unless both the directive and a blank after it are
    // there. The blank keeps ".textual" from passing as ".text".
    std::string_view rest = s;
    if (!take(rest, directive) || rest.empty() || !isBlank(rest.front()))
        return false;
    s = skipBlanks(rest);
    return true;
}

// Calls `each` with every line of `text` (without its '\n') and whether a '\n' ended it.
template <typename Each> void forEachLine(std::string_view text, Each each) {
    // A final '\n' starts no further, empty line: "a\n" gives just "a" (ended), while "a\nb" gives
    // "a" (ended) and "b" (not ended).
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            each(text, false);
            return;
        }
        each(text.substr(0, end), true);
        text.remove_prefix(end + 1);
    }
}

// The GNU as form of one line without its line end, or empty when it stays as it is.
std::optional<std::string> translatedLine(std::string_view body) {
    const std::string_view code = skipBlanks(body);
    const std::string_view indent = body.substr(0, body.size() - code.size());
    std::string_view rest = code;
    if (takeDirective(rest, ".text")) {
        const std::string_view quoted = trimEnd(rest);
        // The size test refuses a lone quote mark, which would otherwise count as both the opening
        // and the closing one.
        if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
            return std::nullopt;
        std::string line(indent);
        line += ".ascii \"";
        // Both escapes use three octal digits, the most GNU as reads, so a digit that follows in
        // the text is not drawn into the escape: a quote and then 1 become \0421.
        for (char c : quoted.substr(1, quoted.size() - 2))
            line += c == '"' ? "\\042" : c == '\\' ? "\\134" : std::string(1, c);
        return line + '"';
    }
    rest = code;
    if (takeDirective(rest, ".include")) {
        const std::string_view name = trimEnd(rest);
        if (name.empty() || name.front() == '"')
            return std::nullopt;
        // With a blank inside, the operand is more than a bare name (a comment may follow it), so
        // the line is left alone.
        for (char c : name)
            if (isBlank(c))
                return std::nullopt;
        return std::string(indent) + ".include \"" + std::string(name) + '"';
    }
    return std::nullopt;
}

std::optional<long> parseNumber(std::string_view s) {
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    // Eight digits at most keep the value within 32 bits, whichever the base; a lone "$" is
    // refused as empty.
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    long value = 0;
    for (char c : s) {
        const char l = lower(c);
        // 99 is above both bases, so a character that is no digit fails the test below, as does a
        // hex letter in a decimal number. "$BF" gives 11 * 16 + 15 = 191.
        const int digit = l >= '0' && l <= '9' ? l - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : 99;
        if (digit >= base)
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The code of a line: its comment and the blanks around it gone.
std::string_view codeOf(std::string_view line) {
    return trimEnd(skipBlanks(line.substr(0, line.find(';'))));
}

} // namespace

std::string gnuAsSource(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 64);
    forEachLine(text, [&](std::string_view line, bool ended) {
        // The '\r' is set aside because trimEnd counts it as a blank and a translated line would
        // lose it. An untranslated line is copied from `line`, which still has it.
        const bool cr = !line.empty() && line.back() == '\r';
        const std::string_view body = cr ? line.substr(0, line.size() - 1) : line;
        if (const std::optional<std::string> translated = translatedLine(body)) {
            out += *translated;
            if (cr)
                out += '\r';
        } else {
            out += line;
        }
        if (ended)
            out += '\n';
    });
    return out;
}

std::string sourceUpToHeader(std::string_view text, std::string_view label) {
    std::string out;
    bool found = false;
    forEachLine(text, [&](std::string_view line, bool) {
        // forEachLine cannot be stopped early, so the lines after the header's .org are passed
        // over here.
        if (found)
            return;
        std::string_view rest = codeOf(line);
        if (takeDirective(rest, ".org") && (rest == "$7F80" || rest == "$7f80")) {
            found = true;
            return;
        }
        out += line;
        out += '\n';
    });
    return found ? out + std::string(label) + ":\n" : std::string();
}

std::vector<std::uint8_t> portsWritten(std::span<const std::string_view> texts) {
    std::map<std::string, long, std::less<>> constants;
    // All texts are searched for constants before any port is looked up, so a name may be set
    // after its use or in another text. Names keep their letter case, and the last number set for
    // a name wins.
    for (std::string_view text : texts) {
        forEachLine(text, [&](std::string_view line, bool) {
            const std::string_view code = codeOf(line);
            std::size_t nameEnd = 0;
            while (nameEnd < code.size() && isNameChar(code[nameEnd]))
                ++nameEnd;
            std::string_view rest = skipBlanks(code.substr(nameEnd));
            if (nameEnd == 0 || rest.empty() || rest.front() != '=')
                return;
            // A value that is not a plain number, such as an expression, sets nothing.
            if (const std::optional<long> value = parseNumber(skipBlanks(rest.substr(1))))
                constants[std::string(code.substr(0, nameEnd))] = *value;
        });
    }
    std::vector<std::uint8_t> ports;
    for (std::string_view text : texts) {
        forEachLine(text, [&](std::string_view line, bool) {
            std::string_view rest = codeOf(line);
            if (!takeDirective(rest, "out") || rest.empty() || rest.front() != '(')
                return;
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos)
                return;
            // rest[0] is the opening parenthesis, so the operand is close - 1 characters long: in
            // "($BF), a" `close` is 4 and the operand is the 3 characters "$BF".
            const std::string_view operand = trimEnd(skipBlanks(rest.substr(1, close - 1)));
            std::string_view tail = skipBlanks(rest.substr(close + 1));
            if (tail.empty() || tail.front() != ',')
                return;
            tail = skipBlanks(tail.substr(1));
            if (tail != "a" && tail != "A")
                return;
            // A number is tried before the constants. The register in `out (c), a` is no decimal
            // number, so it yields a port only if a constant has that very name.
            std::optional<long> port = parseNumber(operand);
            if (const auto named = constants.find(operand); !port && named != constants.end())
                port = named->second;
            if (port)
                ports.push_back(static_cast<std::uint8_t>(*port));
        });
    }
    return ports;
}

} // namespace warbler
