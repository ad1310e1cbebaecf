// What every command-line program shares: messages on standard error that a name or a tag
// from a file cannot turn into terminal commands, the usage errors, and the final check of
// standard output.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "util/text.h"

namespace warbler {

// The exit status of a usage error.
inline constexpr int usageErrorStatus = 2;

// What the bytes of a text are: UTF-8 (file names, the system's texts), or the code page 437
// of a module's names and tag, whose bytes above 126 a terminal would read as parts of UTF-8
// characters that the name does not hold.
enum class TextBytes { utf8, codePage437 };

// `bytes` as a message shows them: printable ASCII as it is, and for UTF-8 also the sequences
// of printable characters (U+00A0 and above); every other byte as "\x" and two lower-case
// hexadecimal digits ("\x1b" for ESC), so no byte of a message controls the terminal.
std::string printableText(std::string_view bytes, TextBytes kind = TextBytes::utf8);

// The name between double quote characters, as messages show a file name.
std::string quoted(std::string_view name);

// Writes "<program>: <line>" and a line end to standard error, the line in printable form.
void sayError(std::string_view program, std::string_view line);

// Writes each line in printable form and a line end to `stream`: the lines of a report or
// a description, which carry no program name.
void printLines(std::FILE *stream, std::span<const std::string> lines);

// Writes the bytes to `stream` as they are; a write to standard output that fails keeps its
// reason for finishStandardOutput (stdio may empty its buffer, and fail, long before).
void writeStream(std::FILE *stream, std::string_view bytes);

// A step that failed, as a program reports it: its exit status, one or two message lines
// (`second` may be empty), for a failed open, write or close of a file the reason (an
// openError or writeError of util/files; 0: none), and a line that says more (empty: none).
struct Failure {
    int status = 0;
    MessageLines message;
    int reason = 0;
    std::string detail{};
};

// Says the failure's lines, its detail and its reason with sayError; returns its status.
int reportFailure(std::string_view program, const Failure &failure);

// Reports a usage problem and the hint to --help; returns usageErrorStatus.
int usageError(std::string_view program, std::string_view problem);

// The usage check of a name from the command line: 0 when `name` is not empty, otherwise
// reports that the name given for `what` ("MODULE", "-o") is empty and returns
// usageErrorStatus.
int checkNameGiven(std::string_view program, std::string_view what, std::string_view name);

// The end of every program: flushes standard output and returns `status`; when the flush
// or an earlier write to it failed, reports that with the first failure's reason and returns
// 1 (or `status` when that is already a failure). Standard output's error state is cleared.
int finishStandardOutput(std::string_view program, int status);

} // namespace warbler
