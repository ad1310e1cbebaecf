// The descriptor work under the file helpers of util/files: opening by their rules, writing
// all of a buffer, closing with the rename of a temporary file, reading to the end, and the
// count of the fault plan. Only util/files and util/file_system use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/files.h"

namespace warbler {

// The buffer of a text file, and the piece a whole read takes at a time.
inline constexpr std::size_t textBufferBytes = 64 * 1024;

// Counts one operation against the fault plan; true when this one is to fail.
bool injectedFault();

// Keeps `error` in `writeError` unless that holds the reason of an earlier failure already.
void noteWriteError(int &writeError, int error);

// Opens a regular file for reading without blocking; -1, with the reason in `error` (an
// errno value or notRegularFile), when it cannot.
int openForReading(std::string_view name, int &error);

// The name a file written as `path` finally takes: every link on the way is followed, to an
// existing file or to the name a dangling one gives, so that the link stays and its target
// gets the file. False, with the reason in `error`, for a loop of links.
bool writeTarget(const std::string &path, std::string &target, int &error);

// Opens a file for writing: an existing device or FIFO as a stream, anything else through a
// temporary file beside its target (through links), which `rename` then names. -1, with the
// reason in `error` (an errno value, or temporaryRefused), when it cannot.
int openForWriting(std::string_view name, FifoWriting fifo, PendingRename &rename, int &error);

// Closes a written descriptor; with `ok` a temporary file takes its name, otherwise it is
// removed. True when all of it succeeded; a failed close or rename notes its errno value.
bool finishWriting(int fd, PendingRename &rename, bool ok, int &writeError);

// Writes all `count` bytes; false, with the errno value noted, when a write fails or `fd`
// is not open.
bool writeAll(int fd, const char *data, std::size_t count, int &writeError);

// A descriptor of its own for an open stream; -1, with the errno value in `error`, when the
// stream is not open.
int duplicateStream(int descriptor, int &error);

// Reads what the descriptor delivers up to its end, or until `keepBytes` have been read. With
// `moreFollowed` it asks for one byte more than it keeps, and says whether the descriptor had
// it. Every read counts as an operation of the fault plan. False, with the errno value in
// `error`, when a read fails.
bool readUpTo(int descriptor, std::size_t keepBytes, std::vector<std::uint8_t> &bytes, int &error,
              bool *moreFollowed = nullptr);

} // namespace warbler
