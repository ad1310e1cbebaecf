// The options file: the whole OptionSet as a fixed-layout binary file. Written in the newer
// form (586 bytes, "[Warbler V1.6   CFG]"); the older 577-byte "V1.5" form, which lacks the
// Game Gear stereo fields, is read too. The name prompts and messages belong to the program.
#pragma once

#include <cstddef>
#include <string_view>

#include "options/options.h"
#include "util/files.h"
#include "util/text.h"

namespace warbler {

inline constexpr std::string_view optionsHeaderNew = "[Warbler V1.6   CFG]";
inline constexpr std::string_view optionsHeaderOld = "[Warbler V1.5   CFG]";
inline constexpr std::size_t optionsHeaderBlockBytes = 255; // the header, then zero bytes

enum class OptionsLoadResult {
    ok,
    cannotOpen, // options untouched
    badHeader,  // options untouched
    readFailed, // options reset, then read as far as the file went
};

enum class OptionsSaveResult {
    ok,
    cannotCreate, // nothing written
    writeFailed,  // a write or the close failed; nothing reached the name
};

// Reads the file into `options`: after the header is accepted every field goes back to its
// default and the file's bytes are read over them, unchecked.
OptionsLoadResult loadOptionsFile(std::string_view fileName, OptionSet &options);

// loadOptionsFile from a file just opened, which it closes. Never cannotOpen.
OptionsLoadResult readOptionsFile(ByteFile &file, OptionSet &options);

// Writes `options` in the newer form; every field is written even after a failed write. The
// file takes the name only when all of it was written: an existing file is replaced whole or
// stays as it was.
OptionsSaveResult saveOptionsFile(std::string_view fileName, const OptionSet &options);

// saveOptionsFile into a file just created, which it closes. Never cannotCreate.
OptionsSaveResult writeOptionsFile(ByteFile &file, const OptionSet &options);

// The two message lines the program shows for a failed load or save (the second may be
// empty); `fileName` is the name as completed.
MessageLines optionsLoadMessage(OptionsLoadResult result, std::string_view fileName);
MessageLines optionsSaveMessage(OptionsSaveResult result, std::string_view fileName);

} // namespace warbler
