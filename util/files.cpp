#include "util/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/text.h"

namespace warbler {

IoFaultPlan ioFaultPlan;

namespace {

constexpr std::size_t textBufferBytes = 64 * 1024;

// Counts one operation against the fault plan; true when this one is to fail.
bool injectedFault() {
    if (ioFaultPlan.failAt == 0)
        return false;
    return ++ioFaultPlan.performed == ioFaultPlan.failAt;
}

// False, with the reason in `error`, for a name that never opens.
bool usableName(std::string_view name, int &error) {
    if (name.empty())
        error = ENOENT;
    else if (name.size() > maxTextLength)
        error = ENAMETOOLONG;
    else
        return true;
    return false;
}

// Opens a regular file for reading. O_NONBLOCK lets the open of a FIFO return at once, so
// that it can be refused; a regular file reads the same without it.
int openForReading(std::string_view name, int &error) {
    if (!usableName(name, error))
        return -1;
    const std::string path(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : notRegularFile;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The name a written file finally takes: a link to an existing file is written through, so
// the link stays and its target is replaced.
std::string renameTarget(const std::string &path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Opens a file for writing: an existing device or FIFO as a stream, anything else through a
// temporary file in the same folder (so the rename stays on one file system), with the
// permissions of the file it replaces.
int openForWriting(std::string_view name, FifoWriting fifo, PendingRename &rename, int &error) {
    rename = {};
    if (!usableName(name, error))
        return -1;
    const std::string path(name);
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        error = EISDIR;
        return -1;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        // Without O_NONBLOCK open() holds the program until a FIFO has a reader.
        const int wait = fifo == FifoWriting::waitForReader ? 0 : O_NONBLOCK;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | wait);
        if (fd < 0)
            error = errno;
        else
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    const std::string target = renameTarget(path);
    std::string temporary = target.substr(0, target.rfind('/') + 1) + ".warbler-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    ::fchmod(fd, exists ? (info.st_mode & 0777) : newFileMode());
    rename = {temporary, target};
    return fd;
}

// Closes a written descriptor; with `ok` (nothing failed before) a temporary file takes its
// name, otherwise it is removed. True when all of it succeeded.
bool finishWriting(int fd, PendingRename &rename, bool ok) {
    if (::close(fd) != 0)
        ok = false;
    if (!rename.temporary.empty()) {
        if (ok && ::rename(rename.temporary.c_str(), rename.target.c_str()) != 0)
            ok = false;
        if (!ok)
            ::unlink(rename.temporary.c_str());
    }
    rename = {};
    return ok;
}

bool writeAll(int fd, const char *data, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Empties the buffer; false when the device refused it. What could not be written is
// dropped, so the next writes go on with an empty buffer.
bool drain(TextFile &file) {
    const bool ok =
        file.descriptor >= 0 && writeAll(file.descriptor, file.buffer.data(), file.buffer.size());
    file.buffer.clear();
    return ok;
}

// A descriptor of its own for an open stream, so that a close leaves the stream open.
int duplicateStream(int descriptor, int &error) {
    const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    error = fd < 0 ? errno : 0;
    return fd;
}

// Reads up to the end of what the descriptor delivers, keeping the first `keepBytes`; with
// `stopWhenKept` it stops there instead. Every read counts as an operation of the fault
// plan. False, with the errno value in `error`, when a read fails.
bool readUpTo(int descriptor, std::size_t keepBytes, bool stopWhenKept,
              std::vector<std::uint8_t> &bytes, int &error) {
    bytes.clear();
    std::vector<std::uint8_t> chunk(textBufferBytes);
    while (!stopWhenKept || bytes.size() < keepBytes) {
        if (injectedFault()) {
            error = EIO;
            return false;
        }
        const ssize_t n = ::read(descriptor, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0)
            break;
        const std::size_t kept = std::min(static_cast<std::size_t>(n), keepBytes - bytes.size());
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    return true;
}

bool isOpen(const ByteFile &file) {
    return file.descriptor >= 0 || file.inMemory;
}

void abandonFile(ByteFile &file) {
    if (file.descriptor >= 0)
        finishWriting(file.descriptor, file.rename, false);
    file.descriptor = -1;
}

} // namespace

ByteFile::~ByteFile() {
    if (rename.temporary.empty())
        closeFile(*this);
    else
        abandonFile(*this);
}
TextFile::~TextFile() {
    abandonText(*this);
}

std::string openFailureReason(int openError) {
    if (openError == notRegularFile)
        return "Not a regular file";
    return std::strerror(openError);
}

bool openRead(ByteFile &file, std::string_view name) {
    closeFile(file);
    file.descriptor = openForReading(name, file.openError);
    file.failed = false;
    return file.descriptor >= 0;
}

bool createWrite(ByteFile &file, std::string_view name, FifoWriting fifo) {
    closeFile(file);
    file.descriptor = openForWriting(name, fifo, file.rename, file.openError);
    file.failed = false;
    return file.descriptor >= 0;
}

bool createText(TextFile &file, std::string_view name, FifoWriting fifo) {
    closeText(file);
    file.descriptor = openForWriting(name, fifo, file.rename, file.openError);
    file.failed = false;
    file.buffer.clear();
    file.buffer.reserve(textBufferBytes);
    return file.descriptor >= 0;
}

void openMemory(ByteFile &file, std::vector<std::uint8_t> bytes) {
    closeFile(file);
    file.inMemory = true;
    file.memory = std::move(bytes);
    file.memoryPosition = 0;
    file.failed = false;
}

bool openTextStream(TextFile &file, int descriptor) {
    closeText(file);
    file.descriptor = duplicateStream(descriptor, file.openError);
    file.failed = false;
    file.buffer.clear();
    file.buffer.reserve(textBufferBytes);
    return file.descriptor >= 0;
}

bool openByteStream(ByteFile &file, int descriptor) {
    closeFile(file);
    file.descriptor = duplicateStream(descriptor, file.openError);
    file.failed = false;
    return file.descriptor >= 0;
}

bool readWhole(int descriptor, std::size_t keepBytes, std::vector<std::uint8_t> &bytes,
               int &error) {
    return readUpTo(descriptor, keepBytes, false, bytes, error);
}

bool readWholeFile(std::string_view name, std::vector<std::uint8_t> &bytes, std::size_t keepBytes,
                   int *error) {
    int reason = 0;
    const int fd = openForReading(name, reason);
    bool ok = fd >= 0 && readUpTo(fd, keepBytes, true, bytes, reason);
    if (fd >= 0) {
        const bool refused = injectedFault();
        if ((::close(fd) != 0 || refused) && ok) {
            reason = EIO;
            ok = false;
        }
    }
    if (!ok) {
        bytes.clear();
        if (error != nullptr)
            *error = reason;
    }
    return ok;
}

bool closeFile(ByteFile &file) {
    if (!isOpen(file))
        return false;
    const bool refused = injectedFault();
    if (file.inMemory) {
        file.inMemory = false;
        file.memory.clear();
        if (refused)
            file.failed = true;
        return !file.failed;
    }
    if (!finishWriting(file.descriptor, file.rename, !file.failed && !refused))
        file.failed = true;
    file.descriptor = -1;
    return !file.failed;
}

bool closeText(TextFile &file) {
    if (file.descriptor < 0)
        return false;
    const bool drained = drain(file);
    const bool refused = injectedFault();
    if (!finishWriting(file.descriptor, file.rename, !file.failed && !refused && drained))
        file.failed = true;
    file.descriptor = -1;
    return !file.failed;
}

void abandonText(TextFile &file) {
    // A stream cannot take back what it was sent: it gets the rest too, whole.
    if (file.descriptor >= 0 && file.rename.temporary.empty())
        drain(file);
    if (file.descriptor >= 0)
        finishWriting(file.descriptor, file.rename, false);
    file.descriptor = -1;
    file.buffer.clear();
}

void seekFile(ByteFile &file, std::uint32_t position) {
    if (injectedFault() || !isOpen(file))
        file.failed = true;
    else if (file.inMemory)
        file.memoryPosition = position;
    else if (::lseek(file.descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
        file.failed = true;
}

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
        const std::size_t at = std::min<std::size_t>(file.memoryPosition, size);
        got = std::min(count, size - at);
        std::copy_n(file.memory.begin() + static_cast<std::ptrdiff_t>(at), got, bytes);
        file.memoryPosition = static_cast<std::uint32_t>(at + got);
    }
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
    if (got < count)
        std::memset(bytes + got, 0, count - got);
    if (failed || got < count)
        file.failed = true;
    return got;
}

void writeBytes(ByteFile &file, const void *source, std::size_t count) {
    if (injectedFault() || file.descriptor < 0 ||
        !writeAll(file.descriptor, static_cast<const char *>(source), count))
        file.failed = true;
}

void writeText(TextFile &file, std::string_view text) {
    if (injectedFault() || file.descriptor < 0) {
        file.failed = true;
        return;
    }
    if (file.buffer.size() + text.size() > textBufferBytes && !drain(file))
        file.failed = true;
    file.buffer.insert(file.buffer.end(), text.begin(), text.end());
}

TextSink fileSink(TextFile &file) {
    TextSink sink;
    sink.file = &file;
    return sink;
}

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
