// File helpers: byte and text files with a plain success result. Every open file keeps its
// own failure state: an operation that fails marks the file, the operations after it still
// run, and the file's close reports whether everything since the open succeeded. So a
// sequence of file operations (loading the module, a conversion, an options file) has one
// outcome per file, and one message at its end.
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
    bool failed = false; // some operation since the open failed; kept after the close
    ByteFile() = default;
    ByteFile(const ByteFile &) = delete;
    ByteFile &operator=(const ByteFile &) = delete;
    ~ByteFile();
};

// A text file written line by line; every line ends with CR LF. Writes are buffered, and a
// failure of the device shows at the write that has to empty the buffer, or at the close.
struct TextFile {
    int descriptor = -1;
    bool failed = false; // some operation since the open failed; kept after the close
    std::vector<char> buffer;
    TextFile() = default;
    TextFile(const TextFile &) = delete;
    TextFile &operator=(const TextFile &) = delete;
    ~TextFile();
};

// The open operations report only their own outcome: each starts the file with no failure
// recorded, whatever an earlier use of it left. An empty name, or one longer than 255
// characters, never opens.
bool fileExists(std::string_view name);
// True when both names exist and lead to the same file (through links too): an output must
// never be the module it is made from.
bool isSameFile(std::string_view first, std::string_view second);
bool openRead(ByteFile &file, std::string_view name);
bool createWrite(ByteFile &file, std::string_view name);
bool createText(TextFile &file, std::string_view name);

// Closes the file (a text file is emptied into the device first). True when the file was
// open and every operation since its open succeeded, the close included.
bool closeFile(ByteFile &file);
bool closeText(TextFile &file);

// Byte file operations; a failure marks the file. A read that delivers fewer bytes than
// asked for fails; the bytes it did deliver are in the buffer, the rest is zero, and it
// returns how many it delivered. Seeking past the end is not a failure.
void seekFile(ByteFile &file, std::uint32_t position);
std::uint32_t filePosition(ByteFile &file);
std::size_t readBytes(ByteFile &file, void *destination, std::size_t count);
void writeBytes(ByteFile &file, const void *source, std::size_t count);

// Appends the text to the file's buffer; a failure marks the file.
void writeText(TextFile &file, std::string_view text);

// Where the assembly text goes: an open text file, or memory when there is no file. The
// file records a failed write, and its close reports it; memory takes every write.
struct TextSink {
    TextFile *file = nullptr; // null: the text collects in `memory`
    std::string memory;
};

// A sink that writes into the open file.
TextSink fileSink(TextFile &file);

// The text, and for writeAsmLine a line end (CR LF), to the sink.
void writeAsmLine(TextSink &sink, std::string_view text);
void writeAsmText(TextSink &sink, std::string_view text);

// `text` with `defaultExtension` (".MOD", ".ASM", ".CFG") added when its name part has no
// dot. "\\", ":" and "/" end the directory part; long names are kept whole.
std::string completeFileName(std::string_view text, std::string_view defaultExtension);

// completeFileName for a file about to be read: when the default extension was added and
// that name does not exist but the same name with the extension in lower case does, the
// lower-case one ("song" finds song.mod when song.MOD is absent).
std::string completeInputFileName(std::string_view text, std::string_view defaultExtension);

// The test seam: every read, write and seek, and every close of an open file, counts as one
// operation; the operation whose number (from 1, counted since the plan was set) is
// `failAt` fails as if the device had refused it. 0 disables the plan.
struct IoFaultPlan {
    std::uint64_t failAt = 0;
    std::uint64_t performed = 0;
};
extern IoFaultPlan ioFaultPlan;

} // namespace warbler
