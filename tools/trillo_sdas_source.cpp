/*
 * Reads a routine's source once, ahead of its translation, to learn which names it mentions, which
 * labels and constants it defines and which RAM blocks it needs. readSource collects the names
 * line by line, then pairs each constant ending in "_BYTES" with the name before that suffix and
 * has Evaluator work out its size. The small text helpers are shared with the translator, so both
 * agree on what a name and a line are.
 */
#include "tools/trillo_sdas_source.h"

#include <algorithm>
#include <cctype>

namespace warbler::sdas {

namespace {

constexpr std::string_view bytesSuffix = "_BYTES";

// A recursive-descent reading of a constant expression; a name is its constant's value, read
// the same way, at most `maxDepth` constants deep (so that constants defined by each other
// end in "no value" instead of a loop).
struct Evaluator {
    static constexpr int maxDepth = 16;
    const SourceFacts &facts;
    std::string_view text;
    std::size_t at = 0;
    int depth = 0;
    bool failed = false;

    void skipBlanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    }

    // Returns 0 so that callers can go on reckoning; the flag, not the value, tells that the
    // result is void.
    long fail() {
        failed = true;
        return 0;
    }

    long number(int base) {
        const std::size_t start = at;
        long value = 0;
        while (at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at]))) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
            const int digit = c <= '9' ? c - '0' : c - 'a' + 10;
            // Tested before multiplying: a value of at most 0xFFFFFF grows to at most 0xFFFFFFF,
            // which fits a 32-bit long. A digit too large for the base fails, so "12AB" is not
            // read as 12.
            if (digit >= base || value > 0xFFFFFF)
                return fail();
            value = value * base + digit;
            ++at;
        }
        return at == start ? fail() : value;
    }

    long name() {
        const std::size_t start = at;
        while (at < text.size() && isNameCharacter(text[at]))
            ++at;
        const auto found = facts.constants.find(text.substr(start, at - start));
        if (found == facts.constants.end() || depth >= maxDepth)
            return fail();
        // A separate evaluator reads the constant as a unit: with A = 1+2, A*2 is 6 and not 5.
        Evaluator inner{facts, found->second.value, 0, depth + 1};
        const long value = inner.whole();
        return inner.failed ? fail() : value;
    }

    // Reads a signed value, a parenthesised sum, a number or a name. A sign binds to the factor
    // right after it, and may be repeated.
    long factor() {
        skipBlanks();
        if (at >= text.size())
            return fail();
        const char c = text[at];
        if (c == '-' || c == '+') {
            ++at;
            const long value = factor();
            return c == '-' ? -value : value;
        }
        if (c == '(') {
            ++at;
            const long value = sum();
            skipBlanks();
            if (at >= text.size() || text[at] != ')')
                return fail();
            ++at;
            return value;
        }
        if (c == '$') {
            ++at;
            return number(16);
        }
        if (std::isdigit(static_cast<unsigned char>(c)) != 0)
            return number(10);
        return isNameStart(c) ? name() : fail();
    }

    long product() {
        long value = factor();
        // Works from left to right in whole numbers, so 7/2*2 is 6.
        for (skipBlanks(); !failed && at < text.size() && (text[at] == '*' || text[at] == '/');
             skipBlanks()) {
            const char op = text[at++];
            const long right = factor();
            if (op == '/' && right == 0)
                return fail();
            value = op == '*' ? value * right : value / right;
        }
        return value;
    }

    long sum() {
        // Each term is a whole product, which gives "*" and "/" precedence: 2+3*4 is 14.
        long value = product();
        for (skipBlanks(); !failed && at < text.size() && (text[at] == '+' || text[at] == '-');
             skipBlanks()) {
            const char op = text[at++];
            const long right = product();
            value = op == '+' ? value + right : value - right;
        }
        return value;
    }

    long whole() {
        const long value = sum();
        skipBlanks();
        // Text left over after the sum, as in "4 5", makes the expression invalid.
        return at == text.size() ? value : fail();
    }
};

// The names in `code`, "$" hexadecimal numbers and quoted texts skipped.
void collectWords(std::string_view code, std::set<std::string, std::less<>> &words) {
    for (std::size_t i = 0; i < code.size();) {
        if (code[i] == '$') {
            // Skips the digits too, otherwise "$AF" would count as a use of the name AF.
            ++i;
            while (i < code.size() && std::isxdigit(static_cast<unsigned char>(code[i])))
                ++i;
        } else if (isNameCharacter(code[i])) {
            const std::size_t start = i;
            // Takes the whole run even if it starts with a digit, so that "10H" does not yield a
            // name H.
            while (i < code.size() && isNameCharacter(code[i]))
                ++i;
            if (isNameStart(code[start]))
                words.insert(std::string(code.substr(start, i - start)));
        } else {
            ++i;
        }
    }
}

} // namespace

bool isNameStart(char c) {
    // The cast keeps characters beyond ASCII from reaching the library as negative values, for
    // which its behaviour is undefined.
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string_view trimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> sourceLines(std::string_view source) {
    std::vector<std::string_view> lines;
    while (!source.empty()) {
        const std::size_t end = source.find('\n');
        std::string_view line = source.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // A final line without a line feed empties the source; a line feed at the very end adds no
        // empty line.
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    }
    return lines;
}

std::optional<long> constantValue(std::string_view expression, const SourceFacts &facts) {
    Evaluator evaluator{facts, expression};
    const long value = evaluator.whole();
    return evaluator.failed ? std::nullopt : std::optional<long>(value);
}

SourceFacts readSource(std::string_view source) {
    SourceFacts facts;
    const std::vector<std::string_view> lines = sourceLines(source);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // Comments are cut off first, so a name mentioned only in one does not count as used.
        const std::string_view code = lines[n].substr(0, lines[n].find(';'));
        collectWords(code, facts.words);
        // Names on indented lines are collected, but only the first column can start a constant or
        // a label.
        if (code.empty() || code.front() == ' ' || code.front() == '\t')
            continue;
        const std::string_view text = trimBlanks(code);
        if (const std::size_t equals = text.find('='); equals != std::string_view::npos)
            facts.constants.emplace(
                std::string(trimBlanks(text.substr(0, equals))),
                Constant{std::string(trimBlanks(text.substr(equals + 1))), n + 1});
        else if (!text.empty() && text.back() == ':')
            facts.labels.insert(std::string(text.substr(0, text.size() - 1)));
    }
    // A second pass, since a size may rest on constants defined further down. With BUF in use,
    // "BUF_BYTES = 4*8" makes a block BUF of 32 bytes.
    for (const auto &[name, constant] : facts.constants) {
        if (!name.ends_with(bytesSuffix) || name.size() == bytesSuffix.size())
            continue;
        const std::string block = name.substr(0, name.size() - bytesSuffix.size());
        // Words are whole names, so BUF_BYTES is no use of BUF; and a name that is a label in the
        // routine is not RAM to reserve.
        if (!facts.words.contains(block) || facts.labels.contains(block))
            continue;
        const std::optional<long> bytes = constantValue(constant.value, facts);
        if (!bytes || *bytes < 1 || *bytes > 0x2000) {
            if (facts.error.empty())
                facts.error = std::to_string(constant.line) + ": the size \"" + name +
                              "\" of the RAM at \"" + block + "\" is no constant of 1 to 8192";
            continue;
        }
        // The last field records whether the source also gives the block an address by a constant
        // of its own name.
        facts.ram.push_back({block, *bytes, facts.constants.contains(block)});
    }
    // Orders the blocks by the line of their size constants, so the RAM layout follows the source.
    std::sort(facts.ram.begin(), facts.ram.end(), [&](const RamBlock &a, const RamBlock &b) {
        return facts.constants.at(a.name + std::string(bytesSuffix)).line <
               facts.constants.at(b.name + std::string(bytesSuffix)).line;
    });
    return facts;
}

} // namespace warbler::sdas
