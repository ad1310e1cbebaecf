#include "util/files.h"

#include <cerrno>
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

bool usableName(std::string_view name) {
    return !name.empty() && name.size() <= maxTextLength;
}

int openDescriptor(std::string_view name, int flags) {
    if (!usableName(name))
        return -1;
    const std::string path(name);
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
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

} // namespace

ByteFile::~ByteFile() {
    closeFile(*this);
}
TextFile::~TextFile() {
    closeText(*this);
}

bool fileExists(std::string_view name) {
    const int fd = openDescriptor(name, O_RDONLY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool isSameFile(std::string_view first, std::string_view second) {
    if (!usableName(first) || !usableName(second))
        return false;
    struct stat a {
    }, b{};
    return ::stat(std::string(first).c_str(), &a) == 0 &&
           ::stat(std::string(second).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool openRead(ByteFile &file, std::string_view name) {
    closeFile(file);
    file.descriptor = openDescriptor(name, O_RDONLY);
    file.failed = false;
    return file.descriptor >= 0;
}

bool createWrite(ByteFile &file, std::string_view name) {
    closeFile(file);
    file.descriptor = openDescriptor(name, O_WRONLY | O_CREAT | O_TRUNC);
    file.failed = false;
    return file.descriptor >= 0;
}

bool createText(TextFile &file, std::string_view name) {
    closeText(file);
    file.descriptor = openDescriptor(name, O_WRONLY | O_CREAT | O_TRUNC);
    file.failed = false;
    file.buffer.clear();
    file.buffer.reserve(textBufferBytes);
    return file.descriptor >= 0;
}

bool closeFile(ByteFile &file) {
    if (file.descriptor < 0)
        return false;
    const bool refused = injectedFault();
    if (::close(file.descriptor) != 0 || refused)
        file.failed = true;
    file.descriptor = -1;
    return !file.failed;
}

bool closeText(TextFile &file) {
    if (file.descriptor < 0)
        return false;
    const bool drained = drain(file);
    const bool refused = injectedFault();
    if (::close(file.descriptor) != 0 || refused || !drained)
        file.failed = true;
    file.descriptor = -1;
    return !file.failed;
}

void seekFile(ByteFile &file, std::uint32_t position) {
    if (injectedFault() || file.descriptor < 0 ||
        ::lseek(file.descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
        file.failed = true;
}

std::uint32_t filePosition(ByteFile &file) {
    if (file.descriptor < 0)
        return 0;
    const off_t position = ::lseek(file.descriptor, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<std::uint32_t>(position);
}

std::size_t readBytes(ByteFile &file, void *destination, std::size_t count) {
    auto *bytes = static_cast<std::uint8_t *>(destination);
    std::size_t got = 0;
    bool failed = injectedFault() || file.descriptor < 0;
    while (!failed && got < count) {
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

std::string completeFileName(std::string_view text, std::string_view defaultExtension) {
    const std::size_t separator = text.find_last_of("\\:/");
    const std::size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    std::string result(text);
    if (text.find('.', nameStart) == std::string_view::npos)
        result += defaultExtension;
    return result;
}

std::string completeInputFileName(std::string_view text, std::string_view defaultExtension) {
    std::string completed = completeFileName(text, defaultExtension);
    if (completed.size() == text.size() || fileExists(completed))
        return completed;
    std::string lower(text);
    for (char c : defaultExtension)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return fileExists(lower) ? lower : completed;
}

} // namespace warbler
