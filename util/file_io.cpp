/*
 * Writes a buffer to a file in place, and ties a temporary folder's life to an object; a failure
 * shows only as false or an empty path.
 */
#include "util/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace warbler {

bool writeWholeFile(const std::string &name, std::string_view bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    while (ok && !bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
            bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // The close comes first in the condition, so the descriptor is released even after a failed
    // write.
    return ::close(fd) == 0 && ok;
}

ScratchFolder::ScratchFolder() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/warbler-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr)
        path = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (path.empty())
        return;
    // With an error code remove_all reports failures there instead of throwing a filesystem error
    // out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace warbler
