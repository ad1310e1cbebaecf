// Whole files and a scratch folder, for the ROM build: names of any length, the bytes as
// they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace warbler {

// The whole file; false (and `bytes` empty) when it cannot be read or is a folder.
bool readWholeFile(const std::string &name, std::vector<std::uint8_t> &bytes);

// Creates or empties the file and writes `bytes`; false when any of that failed.
bool writeWholeFile(const std::string &name, std::string_view bytes);

// A new empty folder below TMPDIR (or /tmp), removed with all it holds when the record goes.
// `path` is empty when it could not be made.
struct ScratchFolder {
    std::string path;
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
};

} // namespace warbler
