#include "util/file_descriptors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "util/text.h"

namespace warbler {

namespace {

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

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Links followed before a chain counts as a loop, as the kernel counts them.
constexpr int maxLinks = 40;

// The folder part of `path`, "/" included; empty for a name in this folder.
std::string folderPart(const std::string &path) {
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

bool writeTarget(const std::string &path, std::string &target, int &error) {
    target = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlink(target.c_str(), text.data(), text.size());
        if (links == maxLinks || length <= 0 || static_cast<std::size_t>(length) >= text.size()) {
            error = length < 0 ? errno : ELOOP;
            return false;
        }
        text.resize(static_cast<std::size_t>(length));
        target = text.starts_with('/') ? text : folderPart(target) + text;
    }
}

bool injectedFault() {
    if (ioFaultPlan.failAt == 0)
        return false;
    return ++ioFaultPlan.performed == ioFaultPlan.failAt;
}

// The first failure is the reason: the later ones follow from it.
void noteWriteError(int &writeError, int error) {
    if (writeError == 0)
        writeError = error;
}

// O_NONBLOCK lets the open of a FIFO return at once, so that it can be refused; a regular
// file reads the same without it.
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

// The temporary file is in the same folder, so that the rename stays on one file system, and
// has the permissions of the file it replaces. A file that its owner may not write is
// refused as the shell's ">" refuses it, although the folder would let a rename replace it.
int openForWriting(std::string_view name, FifoWriting fifo, PendingRename &rename, int &error) {
    rename = {};
    if (!usableName(name, error))
        return -1;
    const std::string path(name);
    std::string target;
    if (!writeTarget(path, target, error))
        return -1;
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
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
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        error = errno;
        return -1;
    }
    std::string temporary = folderPart(target) + ".warbler-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = exists && (errno == EACCES || errno == EPERM) ? temporaryRefused : errno;
        return -1;
    }
    ::fchmod(fd, exists ? (info.st_mode & 0777) : newFileMode());
    rename = {temporary, target};
    return fd;
}

bool finishWriting(int fd, PendingRename &rename, bool ok, int &writeError) {
    if (::close(fd) != 0) {
        noteWriteError(writeError, errno);
        ok = false;
    }
    if (!rename.temporary.empty()) {
        if (ok && ::rename(rename.temporary.c_str(), rename.target.c_str()) != 0) {
            noteWriteError(writeError, errno);
            ok = false;
        }
        if (!ok)
            ::unlink(rename.temporary.c_str());
    }
    rename = {};
    return ok;
}

bool writeAll(int fd, const char *data, std::size_t count, int &writeError) {
    if (fd < 0) {
        noteWriteError(writeError, EBADF);
        return false;
    }
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            noteWriteError(writeError, written < 0 ? errno : 0);
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// A descriptor of its own, so that a close leaves the stream open.
int duplicateStream(int descriptor, int &error) {
    const int fd = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    error = fd < 0 ? errno : 0;
    return fd;
}

bool readUpTo(int descriptor, std::size_t keepBytes, std::vector<std::uint8_t> &bytes, int &error,
              bool *moreFollowed) {
    bytes.clear();
    if (moreFollowed != nullptr)
        *moreFollowed = false;
    const std::size_t asked = moreFollowed != nullptr ? 1 : 0;
    std::vector<std::uint8_t> chunk(textBufferBytes);
    while (bytes.size() < keepBytes || (moreFollowed != nullptr && !*moreFollowed)) {
        if (injectedFault()) {
            error = EIO;
            return false;
        }
        const std::size_t room = keepBytes - bytes.size();
        const std::size_t wanted = room >= chunk.size() ? chunk.size() : room + asked;
        const ssize_t n = ::read(descriptor, chunk.data(), wanted);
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
        if (moreFollowed != nullptr && static_cast<std::size_t>(n) > kept)
            *moreFollowed = true;
    }
    return true;
}

} // namespace warbler
