// warbler-convert's command line: one table of options, from which the parser and the
// usage text are both made, so that a new option is one row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace warbler {

inline constexpr std::string_view convertProgram = "warbler-convert";

// The name that stands for standard input (as MODULE) and standard output (as -o FILE).
inline constexpr std::string_view standardStream = "-";

struct ConvertArguments {
    std::string module;                      // as given; "-" for standard input
    std::optional<std::string> output;       // -o; "-" for standard output
    std::optional<std::string> options;      // -c
    bool suggest = false;                    // --suggest: the suggested noise settings
    std::optional<std::string> saveOptions;  // --save-options: where the options used go
    std::optional<std::string> settings;     // --settings: a settings file
    std::optional<std::string> saveSettings; // --save-settings: where the settings used go
    bool faithful = false;                   // --faithful: the preset
    bool check = false;                      // --check: a song that does not fit fails
    bool info = false;                       // --info: describe the module, convert nothing
    std::optional<std::string> name;         // --name: the name of a module from standard input
    bool quiet = false;
    bool songOnly = false;              // --song-only: the song alone, for a game
    std::optional<std::string> label;   // --label: the song's label
    std::optional<std::string> dialect; // --dialect: tasm or sdas
    std::optional<std::string> area;    // --area: the sdas area of the song
    std::optional<std::string> format;  // --format: standard or extended
};

// Parses the command line into `arguments`. Returns -1 when there is a conversion to run;
// otherwise the exit status, after the usage text or the version has been printed to
// standard output (0) or a usage error reported (2). Every name given must be non-empty.
int parseConvertArguments(int argc, char **argv, ConvertArguments &arguments);

} // namespace warbler
