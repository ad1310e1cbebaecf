// The file-system side of the file helpers: what a name leads to, and how names are
// completed. Nothing here opens a file, so nothing here can block on a FIFO.
#include <sys/stat.h>

#include "util/file_descriptors.h"
#include "util/files.h"
#include "util/text.h"

namespace warbler {

namespace {

// False for an empty or overlong name and for a dangling link, since stat follows links. The copy
// into a string gives stat the ending zero that a view need not have.
bool statName(std::string_view name, struct stat &info) {
    return !name.empty() && name.size() <= maxTextLength &&
           ::stat(std::string(name).c_str(), &info) == 0;
}

// The folder part of a name ("." when it has none) and what follows it.
std::string_view folderOf(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    // "a/b/c" gives "a/b", but "/c" gives "/": an empty result would not name the root.
    return slash == 0 ? std::string_view("/") : name.substr(0, slash);
}

std::string_view lastPart(std::string_view name) {
    // Without a slash, npos + 1 wraps to 0 and the whole name is returned; a name that ends in "/"
    // gives an empty part.
    return name.substr(name.rfind('/') + 1);
}

FileIdentity identityOf(const struct stat &info) {
    FileIdentity identity;
    // Folders, devices and FIFOs stay unknown, so isSameFile is false for them even when both
    // names are equal.
    identity.known = S_ISREG(info.st_mode);
    if (identity.known) {
        identity.device = static_cast<std::uint64_t>(info.st_dev);
        identity.inode = static_cast<std::uint64_t>(info.st_ino);
    }
    return identity;
}

} // namespace

// A folder does not count as existing here; a device or a FIFO does.
bool fileExists(std::string_view name) {
    const FileKind kind = fileKind(name);
    return kind == FileKind::regular || kind == FileKind::other;
}

FileKind fileKind(std::string_view name) {
    struct stat info {};
    if (!statName(name, info))
        return FileKind::none;
    if (S_ISREG(info.st_mode))
        return FileKind::regular;
    return S_ISDIR(info.st_mode) ? FileKind::directory : FileKind::other;
}

FileIdentity nameIdentity(std::string_view name) {
    struct stat info {};
    return statName(name, info) ? identityOf(info) : FileIdentity{};
}

FileIdentity descriptorIdentity(int descriptor) {
    struct stat info {};
    return ::fstat(descriptor, &info) == 0 ? identityOf(info) : FileIdentity{};
}

// The file type must match as well as device and inode. Character and block devices are refused,
// so a terminal never matches, while a FIFO can.
bool namesDescriptor(std::string_view name, int descriptor) {
    struct stat named {
    }, open{};
    return statName(name, named) && ::fstat(descriptor, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino &&
           (named.st_mode & S_IFMT) == (open.st_mode & S_IFMT) && !S_ISCHR(open.st_mode) &&
           !S_ISBLK(open.st_mode);
}

bool isSameFile(std::string_view first, std::string_view second) {
    const FileIdentity a = nameIdentity(first);
    // Two names without a known identity must not pass as one file, so `known` is tested first.
    return a.known && a == nameIdentity(second);
}

bool wouldBeSameFile(std::string_view firstName, std::string_view secondName) {
    // Through links, dangling ones too: a file written by either name takes that one.
    int loop = 0;
    std::string first(firstName), second(secondName);
    // After a loop of links writeTarget leaves a half-followed name behind, so the name as given
    // is put back.
    if (!writeTarget(std::string(firstName), first, loop))
        first = firstName;
    if (!writeTarget(std::string(secondName), second, loop))
        second = secondName;
    struct stat a {
    }, b{};
    if (statName(first, a) || statName(second, b))
        return isSameFile(first, second);
    // Neither file exists yet, so the folders are compared by device and inode and the last parts
    // as text: "out.txt" and "./out.txt" match.
    return statName(folderOf(first), a) && statName(folderOf(second), b) && S_ISDIR(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino && !lastPart(first).empty() &&
           lastPart(first) == lastPart(second);
}

std::string completeFileName(std::string_view text, std::string_view defaultExtension) {
    const std::size_t separator = text.find_last_of("\\:/");
    // A dot counts only after the last separator: "a.b/song" with ".MOD" becomes "a.b/song.MOD",
    // while "song." stays as it is.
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
    // Only the extension is lowered, not the typed name: "song" tries "song.MOD", then "song.mod".
    // When neither exists the first is returned.
    std::string lower(text);
    for (char c : defaultExtension)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return fileExists(lower) ? lower : completed;
}

} // namespace warbler
