/*
 * Reads and writes files, streams and memory through ByteFile and TextFile records. An open closes
 * what the record held and leaves its reason in openError; later failures gather in `failed` and
 * writeError, so a caller can run many calls and learn the outcome from the close. Text collects
 * in a buffer that is drained when the next piece would overfill it and at the close. A file
 * written through a temporary takes its name only in a close without failure. Opens, closes,
 * reads, writes and seeks share one fault plan, though not each call counts against it.
 */
#include "util/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "util/file_descriptors.h"

namespace warbler {

// Shared by the whole process. With failAt 3 and a count starting at 0, the third counted
// operation fails and later ones go through; failAt 0 turns counting off.
IoFaultPlan ioFaultPlan;

namespace {

// Empties the buffer; false when the device refused it. What could not be written is
// dropped, so the next writes go on with an empty buffer.
bool drain(TextFile &file) {
    const bool ok =
        writeAll(file.descriptor, file.buffer.data(), file.buffer.size(), file.writeError);
    file.buffer.clear();
    return ok;
}

bool isOpen(const ByteFile &file) {
    return file.descriptor >= 0 || file.inMemory;
}

void abandonFile(ByteFile &file) {
    if (file.descriptor >= 0)
        finishWriting(file.descriptor, file.rename, false, file.writeError);
    file.descriptor = -1;
}

} // namespace

// A temporary still named here means that nobody closed the file, so it is removed and the target
// stays as it was. Anything else is simply closed.
ByteFile::~ByteFile() {
    if (rename.temporary.empty())
        closeFile(*this);
    else
        abandonFile(*this);
}
TextFile::~TextFile() {
    abandonText(*this);
}

std::string openFailureReason(int error) {
    // The two codes of our own are tested first, because strerror knows only errno values.
    if (error == notRegularFile)
        return "Not a regular file";
    if (error == temporaryRefused)
        return "Permission denied: its folder takes no temporary file, and the file is only "
               "ever replaced whole";
    return std::strerror(error);
}

bool openRead(ByteFile &file, std::string_view name) {
    closeFile(file);
    file.descriptor = openForReading(name, file.openError);
    file.failed = false;
    file.writeError = 0;
    return file.descriptor >= 0;
}

bool createWrite(ByteFile &file, std::string_view name, FifoWriting fifo) {
    // This must come before openForWriting, which resets file.rename: an earlier temporary would
    // otherwise lose its name and stay behind.
    closeFile(file);
    file.descriptor = openForWriting(name, fifo, file.rename, file.openError);
    file.failed = false;
    file.writeError = 0;
    return file.descriptor >= 0;
}

bool createText(TextFile &file, std::string_view name, FifoWriting fifo) {
    closeText(file);
    file.descriptor = openForWriting(name, fifo, file.rename, file.openError);
    file.failed = false;
    file.writeError = 0;
    file.buffer.clear();
    file.buffer.reserve(textBufferBytes);
    return file.descriptor >= 0;
}

// Such a file can only be read: writeBytes goes to the descriptor, which is negative after
// closeFile.
void openMemory(ByteFile &file, std::vector<std::uint8_t> bytes) {
    closeFile(file);
    file.inMemory = true;
    file.memory = std::move(bytes);
    file.memoryPosition = 0;
    file.failed = false;
    file.writeError = 0;
}

bool openTextStream(TextFile &file, int descriptor) {
    closeText(file);
    file.descriptor = duplicateStream(descriptor, file.openError);
    file.failed = false;
    file.writeError = 0;
    file.buffer.clear();
    file.buffer.reserve(textBufferBytes);
    return file.descriptor >= 0;
}

bool openByteStream(ByteFile &file, int descriptor) {
    closeFile(file);
    file.descriptor = duplicateStream(descriptor, file.openError);
    file.failed = false;
    file.writeError = 0;
    return file.descriptor >= 0;
}

bool readWhole(int descriptor, std::size_t keepBytes, std::vector<std::uint8_t> &bytes, int &error,
               bool *moreFollowed) {
    return readUpTo(descriptor, keepBytes, bytes, error, moreFollowed);
}

bool readWholeFile(std::string_view name, std::vector<std::uint8_t> &bytes, std::size_t keepBytes,
                   int *error) {
    int reason = 0;
    const int fd = openForReading(name, reason);
    bool ok = fd >= 0 && readUpTo(fd, keepBytes, bytes, reason);
    if (fd >= 0) {
        // The fault is asked for before the close but does not replace it, so the descriptor is
        // released either way. An earlier read failure keeps its own reason.
        const bool refused = injectedFault();
        if ((::close(fd) != 0 || refused) && ok) {
            reason = EIO;
            ok = false;
        }
    }
    // A failed read delivers nothing, not the part that had arrived.
    if (!ok) {
        bytes.clear();
        if (error != nullptr)
            *error = reason;
    }
    return ok;
}

// False also for a file that is not open, so a second close does not repeat the first one's
// success.
bool closeFile(ByteFile &file) {
    if (!isOpen(file))
        return false;
    const bool refused = injectedFault();
    if (refused)
        noteWriteError(file.writeError, EIO);
    if (file.inMemory) {
        file.inMemory = false;
        file.memory.clear();
        if (refused)
            file.failed = true;
        return !file.failed;
    }
    // An earlier failure or a refused close passes false here, which removes the temporary instead
    // of renaming it over the target.
    if (!finishWriting(file.descriptor, file.rename, !file.failed && !refused, file.writeError))
        file.failed = true;
    file.descriptor = -1;
    return !file.failed;
}

bool closeText(TextFile &file) {
    if (file.descriptor < 0)
        return false;
    // The buffer has to go out before finishWriting closes the descriptor, and a failed drain must
    // stop the rename.
    const bool drained = drain(file);
    const bool refused = injectedFault();
    if (refused)
        noteWriteError(file.writeError, EIO);
    if (!finishWriting(file.descriptor, file.rename, !file.failed && !refused && drained,
                       file.writeError))
        file.failed = true;
    file.descriptor = -1;
    return !file.failed;
}

void abandonText(TextFile &file) {
    // A stream cannot take back what it was sent: it gets the rest too, whole.
    if (file.descriptor >= 0 && file.rename.temporary.empty())
        drain(file);
    // With false the temporary is removed; its buffered text was never written.
    if (file.descriptor >= 0)
        finishWriting(file.descriptor, file.rename, false, file.writeError);
    file.descriptor = -1;
    file.buffer.clear();
}

void seekFile(ByteFile &file, std::uint32_t position) {
    // The fault is asked for first, so a seek on a closed file counts too. A position past the end
    // of memory is accepted here and clamped by readBytes.
    if (injectedFault() || !isOpen(file))
        file.failed = true;
    else if (file.inMemory)
        file.memoryPosition = position;
    else if (::lseek(file.descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
        file.failed = true;
}

// Gives 0 for a closed file or a stream that cannot seek, without setting `failed`.
std::uint32_t filePosition(ByteFile &file) {
    if (file.inMemory)
        return file.memoryPosition;
    if (file.descriptor < 0)
        return 0;
    const off_t position = ::lseek(file.descriptor, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<std::uint32_t>(position);
}

std::size_t readBytes(ByteFile &file, void *destination, std::size_t count) {
    auto *bytes = static_cast<std::uint8_t *>(destination);
    std::size_t got = 0;
    bool failed = injectedFault() || !isOpen(file);
    if (!failed && file.inMemory) {
        const std::size_t size = file.memory.size();
        // Without the clamp, size - at would wrap: position 10 in 4 bytes gives at = 4 and got =
        // 0.
        const std::size_t at = std::min<std::size_t>(file.memoryPosition, size);
        got = std::min(count, size - at);
        std::copy_n(file.memory.begin() + static_cast<std::ptrdiff_t>(at), got, bytes);
        file.memoryPosition = static_cast<std::uint32_t>(at + got);
    }
    // One read may deliver less than asked, so the loop goes on until `count` is reached. The end
    // of the file before that is a failure.
    while (!failed && !file.inMemory && got < count) {
        const ssize_t n = ::read(file.descriptor, bytes + got, count - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed = true;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // The caller gets `count` defined bytes even on failure: with 5 of 8 read, the last three are
    // 0.
    if (got < count)
        std::memset(bytes + got, 0, count - got);
    if (failed || got < count)
        file.failed = true;
    return got;
}

// writeAll notes its own errno value; only the planned fault needs noting here, and it writes
// nothing.
void writeBytes(ByteFile &file, const void *source, std::size_t count) {
    if (injectedFault()) {
        noteWriteError(file.writeError, EIO);
        file.failed = true;
    } else if (!writeAll(file.descriptor, static_cast<const char *>(source), count,
                         file.writeError)) {
        file.failed = true;
    }
}

void writeText(TextFile &file, std::string_view text) {
    if (injectedFault() || file.descriptor < 0) {
        noteWriteError(file.writeError, file.descriptor < 0 ? EBADF : EIO);
        file.failed = true;
        return;
    }
    // Draining comes before the append: 65000 bytes held and 1000 new exceed 65536, so the old
    // ones go out first. A single text above that size makes the buffer grow.
    if (file.buffer.size() + text.size() > textBufferBytes && !drain(file))
        file.failed = true;
    file.buffer.insert(file.buffer.end(), text.begin(), text.end());
}

// The sink only points to the file, which must outlive it.
TextSink fileSink(TextFile &file) {
    TextSink sink;
    sink.file = &file;
    return sink;
}

// Text and line end are two writes, so a line to a file counts as two operations of the fault
// plan.
void writeAsmLine(TextSink &sink, std::string_view text) {
    writeAsmText(sink, text);
    writeAsmText(sink, "\r\n");
}

void writeAsmText(TextSink &sink, std::string_view text) {
    if (sink.file != nullptr)
        writeText(*sink.file, text);
    else
        sink.memory += text;
}

} // namespace warbler
