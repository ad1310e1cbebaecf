#include "util/command_line.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "util/files.h"

namespace warbler {

namespace {

// The length of the UTF-8 sequence of a printable character (U+00A0 and above) at `pos`,
// or 0: the shortest form only, no surrogates, nothing above U+10FFFF. U+0080 to U+009F are
// the C1 controls, which some terminals obey.
std::size_t printableSequence(std::string_view text, std::size_t pos) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length = 0;
    std::uint32_t c = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, c = lead & 0x1Fu;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, c = lead & 0x0Fu;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, c = lead & 0x07u;
    else
        return 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        c = c << 6 | (byte(pos + i) & 0x3Fu);
    }
    // Indexed by length, this rejects overlong forms: C1 81 decodes to 0x41, below the 0x80 that
    // two bytes must reach.
    constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c < 0xA0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// Why the first write to standard output that failed did; 0: none failed.
int standardOutputError = 0;

} // namespace

std::string printableText(std::string_view bytes, TextBytes kind) {
    constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto byte = static_cast<std::uint8_t>(bytes[pos]);
        if (byte >= 0x20 && byte < 0x7F) {
            text += bytes[pos++];
        } else if (const std::size_t length =
                       kind == TextBytes::utf8 ? printableSequence(bytes, pos) : 0;
                   length > 0) {
            text += bytes.substr(pos, length);
            pos += length;
        } else {
            // Only one byte is escaped before scanning resumes, so C3 41 becomes \xc3A and the
            // valid A survives. A newline becomes \x0a.
            text += {'\\', 'x', hex[byte >> 4], hex[byte & 0x0F]};
            ++pos;
        }
    }
    return text;
}

std::string quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

void sayError(std::string_view program, std::string_view line) {
    // Written by length: a message can quote a tag or name with zero bytes in it.
    const std::string text = std::string(program) + ": " + printableText(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void printLines(std::FILE *stream, std::span<const std::string> lines) {
    for (const std::string &line : lines)
        writeStream(stream, printableText(line) + "\n");
}

void writeStream(std::FILE *stream, std::string_view bytes) {
    errno = 0;
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stream);
    if (written < bytes.size() && stream == stdout && standardOutputError == 0)
        standardOutputError = errno;
}

int reportFailure(std::string_view program, const Failure &failure) {
    sayError(program, failure.message.first);
    if (!failure.message.second.empty())
        sayError(program, failure.message.second);
    if (!failure.detail.empty())
        sayError(program, failure.detail);
    if (failure.reason != 0)
        sayError(program, openFailureReason(failure.reason));
    return failure.status;
}

int usageError(std::string_view program, std::string_view problem) {
    sayError(program, problem);
    const std::string hint = "Try '" + std::string(program) + " --help'.\n";
    std::fwrite(hint.data(), 1, hint.size(), stderr);
    return usageErrorStatus;
}

int checkNameGiven(std::string_view program, std::string_view what, std::string_view name) {
    if (!name.empty())
        return 0;
    return usageError(program, "empty name given for " + std::string(what));
}

int finishStandardOutput(std::string_view program, int status) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = standardOutputError != 0 ? standardOutputError : errno;
    const bool failed = !flushed || std::ferror(stdout) != 0;
    // A program that runs again in the same process (a fuzz target) starts afresh.
    standardOutputError = 0;
    std::clearerr(stdout);
    if (!failed)
        return status;
    sayError(program, "Couldn't write to standard output:");
    if (error != 0)
        sayError(program, std::strerror(error));
    return status == 0 ? 1 : status;
}

} // namespace warbler
