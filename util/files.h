// File helpers: byte and text files with a plain success result. Every open file keeps its
// own failure state: an operation that fails marks the file, the operations after it still
// run, and the file's close reports whether everything since the open succeeded. So a
// sequence of file operations (loading the module, a conversion, an options file) has one
// outcome per file, and one message at its end.
//
// A file is read only when it is a regular file: a FIFO, a device or a directory would block
// the program or give no module. A file is written to a temporary file beside it, which its
// close renames over the name only when everything succeeded; so an existing file is replaced
// by a complete one or not at all, and one its folder takes no temporary file beside is not
// written at all. A read-only file is refused. A link is written through to its target, a
// dangling one too; a loop of links is refused. An existing device or FIFO is written as a
// stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace warbler {

// What a close does with a file written through a temporary one.
struct PendingRename {
    std::string temporary; // empty: the file is written in place (a stream, or not written)
    std::string target;    // the name it takes at the close
};

// An untyped byte file: reads, writes and seeks in single bytes, 32-bit positions. It is a
// descriptor, or bytes in memory (a module read from standard input).
struct ByteFile {
    int descriptor = -1;
    bool failed = false; // some operation since the open failed; kept after the close
    int openError = 0;   // why the last open failed: an errno value, notRegularFile or
                         // temporaryRefused
    int writeError = 0;  // why the first write or close since the open failed: an errno
                         // value; 0 when none failed or the failure has no errno
    PendingRename rename;
    bool inMemory = false;
    std::vector<std::uint8_t> memory;
    std::uint32_t memoryPosition = 0;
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
    int openError = 0;   // why the last open failed: an errno value, notRegularFile or
                         // temporaryRefused
    int writeError = 0;  // as in ByteFile
    PendingRename rename;
    std::vector<char> buffer;
    TextFile() = default;
    TextFile(const TextFile &) = delete;
    TextFile &operator=(const TextFile &) = delete;
    ~TextFile();
};

// The openError of a file that exists but is neither a regular file nor a directory.
inline constexpr int notRegularFile = -1;

// The openError of a file that may be written but not replaced: its folder takes no
// temporary file, and a file is only replaced whole.
inline constexpr int temporaryRefused = -2;

// The reason for an openError or a writeError, as a command line shows it ("No such file or
// directory", "No space left on device").
std::string openFailureReason(int error);

// True when a file of that name exists and is not a directory, whether or not it can be
// read: the file system decides, not an open.
bool fileExists(std::string_view name);

// What a name leads to in the file system (through links).
enum class FileKind { none, regular, directory, other };
FileKind fileKind(std::string_view name);

// A regular file's device and inode; `known` is false for anything else.
struct FileIdentity {
    bool known = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};
FileIdentity nameIdentity(std::string_view name);
FileIdentity descriptorIdentity(int descriptor);

// True when the name leads to the pipe, socket or regular file that the open descriptor is:
// "/dev/stdout" and the like name the program's own standard output. A device shared with
// it (a terminal, /dev/null) does not count: what is written to either mixes there anyway.
bool namesDescriptor(std::string_view name, int descriptor);

// True when both names lead to the same regular file (through links too): an output must
// never be the module it is made from.
bool isSameFile(std::string_view first, std::string_view second);

// isSameFile, or where no file has either name yet, true when both lead to the same name in
// the same folder: two outputs of one run must not be one file.
bool wouldBeSameFile(std::string_view first, std::string_view second);

// The open operations report only their own outcome: each starts the file with no failure
// (and no writeError) recorded, whatever an earlier use of it left. An empty name, or one longer
// than 255 characters, never opens. openRead opens only a regular file, and never blocks.
bool openRead(ByteFile &file, std::string_view name);

// What createWrite and createText do with a FIFO that no program reads yet: refuse it at
// once (a screen must not hang), or wait for its reader as a command in a pipeline does.
enum class FifoWriting { refuseWithoutReader, waitForReader };
bool createWrite(ByteFile &file, std::string_view name,
                 FifoWriting fifo = FifoWriting::refuseWithoutReader);
bool createText(TextFile &file, std::string_view name,
                FifoWriting fifo = FifoWriting::refuseWithoutReader);

// A byte file for reading that holds `bytes`, position 0.
void openMemory(ByteFile &file, std::vector<std::uint8_t> bytes);

// A text or byte file that writes into the open descriptor (standard output, 1) as a
// stream; its close leaves that descriptor open. False when the descriptor is not open.
bool openTextStream(TextFile &file, int descriptor);
bool openByteStream(ByteFile &file, int descriptor);

// Reads what the descriptor delivers up to its end, but no more than `keepBytes`: an endless
// stream ends there. With `moreFollowed`, says whether the descriptor had more (one byte more
// is read to know). False, with the errno value in `error`, when a read fails.
bool readWhole(int descriptor, std::size_t keepBytes, std::vector<std::uint8_t> &bytes, int &error,
               bool *moreFollowed = nullptr);

// The whole file, or its first `keepBytes`, opened as openRead opens it; every read and the
// close count as operations of the fault plan. False, with `bytes` empty and the reason in
// `error` when one is given (an openError value, or the errno value of a failed read), when
// it cannot be opened or a read fails.
bool readWholeFile(std::string_view name, std::vector<std::uint8_t> &bytes,
                   std::size_t keepBytes = std::numeric_limits<std::size_t>::max(),
                   int *error = nullptr);

// Closes the file (a text file is emptied into the device first). True when the file was
// open and every operation since its open succeeded, the close included; only then does a
// file written through a temporary one take its name, otherwise the temporary one is
// removed and what had that name stays as it was.
bool closeFile(ByteFile &file);
bool closeText(TextFile &file);

// Closes a text file without giving it its name: nothing written reaches the name. A stream
// gets what was written, as it cannot take back what it was sent before.
void abandonText(TextFile &file);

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
// `failAt` fails as if the device had refused it (EIO). 0 disables the plan.
struct IoFaultPlan {
    std::uint64_t failAt = 0;
    std::uint64_t performed = 0;
};
extern IoFaultPlan ioFaultPlan;

} // namespace warbler
