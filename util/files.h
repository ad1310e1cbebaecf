// File helpers: byte and text files with a plain success result, and the one I/O error flag
// that a sequence of file operations (loading the module, a conversion, an options file)
// feeds through foldIoStatus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace warbler {

// An untyped byte file: reads, writes and seeks in single bytes, 32-bit positions.
struct ByteFile {
    int descriptor = -1;
    ByteFile() = default;
    ByteFile(const ByteFile &) = delete;
    ByteFile &operator=(const ByteFile &) = delete;
    ~ByteFile();
};

// A text file written line by line; every line ends with CR LF. Writes are buffered, and
// a failure shows at the write that has to empty the buffer, or at flushText.
struct TextFile {
    int descriptor = -1;
    std::vector<char> buffer;
    TextFile() = default;
    TextFile(const TextFile &) = delete;
    TextFile &operator=(const TextFile &) = delete;
    ~TextFile();
};

// Set when some file operation of the current sequence failed. A sequence clears it at its
// start and tests it at its end.
extern bool errorFlag;

// True when the file operation just performed failed; asking clears the recorded outcome.
bool ioFailed();

// The step after each file operation of a sequence: a clear errorFlag takes ioFailed();
// a set one stays set and the outcome is not looked at.
void foldIoStatus();

// The open operations report only their own outcome and do not touch errorFlag. An empty
// name, or one longer than 255 characters, never opens.
bool fileExists(std::string_view name);
// True when both names exist and lead to the same file (through links too): an output must
// never be the module it is made from.
bool isSameFile(std::string_view first, std::string_view second);
bool openRead(ByteFile &file, std::string_view name);
bool createWrite(ByteFile &file, std::string_view name);
bool createText(TextFile &file, std::string_view name);
void closeFile(ByteFile &file);
void closeText(TextFile &file);

// Byte file operations; each records its outcome for ioFailed. A read that delivers fewer
// bytes than asked for fails; the bytes it did deliver are in the buffer, the rest is zero,
// and it returns how many it delivered. Seeking past the end is not a failure.
void seekFile(ByteFile &file, std::uint32_t position);
std::uint32_t filePosition(ByteFile &file);
std::size_t readBytes(ByteFile &file, void *destination, std::size_t count);
void writeBytes(ByteFile &file, const void *source, std::size_t count);

// Text file operations; each records its outcome for ioFailed.
void writeText(TextFile &file, std::string_view text);
void flushText(TextFile &file);

// The assembly output of the running conversion: created by the caller with createText.
extern TextFile asmOutput;

// The text (and a line end, for writeAsmLine) to asmOutput, then foldIoStatus.
void writeAsmLine(std::string_view text);
void writeAsmText(std::string_view text);

// `text` with `defaultExtension` (".MOD", ".ASM", ".CFG") added when its name part has no
// dot. "\\", ":" and "/" end the directory part; long names are kept whole.
std::string completeFileName(std::string_view text, std::string_view defaultExtension);

// completeFileName for a file about to be read: when the default extension was added and
// that name does not exist but the same name with the extension in lower case does, the
// lower-case one ("song" finds song.mod when song.MOD is absent).
std::string completeInputFileName(std::string_view text, std::string_view defaultExtension);

// The test seam: every read, write, seek and flush counts as one operation; the operation
// whose number (from 1, counted since the plan was set) is `failAt` fails as if the
// device had refused it. 0 disables the plan.
struct IoFaultPlan {
    std::uint64_t failAt = 0;
    std::uint64_t performed = 0;
};
extern IoFaultPlan ioFaultPlan;

} // namespace warbler
