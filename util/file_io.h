// Scratch files for the ROM build's tools: a folder of its own, and files written whole into
// it. What a user reads or keeps goes through util/files.
#pragma once

#include <string>
#include <string_view>

namespace warbler {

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
