// The songs and effects a sound bank is built from, as a command line or a build script names
// them: "[ID=]FILE[:N][@options=FILE][@settings=FILE][@faithful]". The id, the module, an
// effect's pattern, and the options file, settings file and preset of that module alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace warbler {

struct BankItemName {
    std::string id;                      // "SONG_TITLE", "SFX_JUMP_3"
    std::string file;                    // the module
    std::optional<std::uint8_t> pattern; // an effect's pattern (FILE:N)
    std::optional<std::string> options;  // @options=FILE: its own options file
    std::optional<std::string> settings; // @settings=FILE: its own settings file
    bool faithful = false;               // @faithful: the preset for it
};

enum class BankItemResult : std::uint8_t {
    ok,
    noFile,          // nothing names the module
    badPattern,      // an effect's ":N" is no number from 0 to 127
    badId,           // the id is no name an assembler takes
    repeatedSetting, // "@options=", "@settings=" or "@faithful" given twice
    noSettingsFile,  // "@options=" or "@settings=" without a file
};

// Reads `text` into `item`: the parts after an "@" that are "options=FILE", "settings=FILE"
// or "faithful", from the end back (any other "@" belongs to the file's name); "ID=" before
// the file gives the id `prefix` + ID, else `prefix` and the file's name without its
// extension (bankId); for an effect (`effect`) a ":N" after the file names its pattern, which
// a default id carries as "_N".
BankItemResult parseBankItem(std::string_view text, std::string_view prefix, bool effect,
                             BankItemName &item);

// The name part of `file` without its extension: "title" for "music/title.mod".
std::string fileStem(std::string_view file);

} // namespace warbler
