// The options that more than one command-line program takes, each defined here once: its
// names, its value, its help and so its messages, so that every program reads it and speaks
// of it alike. A program's table lists the ones it takes; an option a second program comes to
// take moves here, and a new option meant for several programs starts here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "util/command_line.h"

namespace warbler {

// -c, --options FILE: the options file applied over the module's measured sample volumes
// (warbler-convert, warbler-preview, warbler-build-rom).
inline OptionRule optionsFileRule(std::optional<std::string> &file) {
    return {.shortName = 'c',
            .longName = "options",
            .valueName = "FILE",
            .help = "an options file (\".CFG\" is added when FILE has no\n"
                    "extension and no file of that exact name exists),\n"
                    "applied after the module's sample volumes are measured",
            .value = &file};
}

// --format NAME: the song format a module is converted into, "standard" (the default) or
// "extended" (warbler-convert, warbler-build-rom, warbler-preview).
inline OptionRule formatRule(std::optional<std::string> &format) {
    return {.longName = "format",
            .valueName = "NAME",
            .help = "standard (the default): the song data block for TRILLO;\n"
                    "extended: the song tick by tick with its effects, for\n"
                    "TRILLOX (player/TRILLOX.INC)",
            .value = &format};
}

// The usage check of --format's value: -1 when it is not given (`extended` false), "standard"
// or "extended" (`extended` true); otherwise reports the usage error and returns its status.
inline int songFormatOf(std::string_view program, const std::optional<std::string> &format,
                        bool &extended) {
    extended = format == "extended";
    if (!format || extended || *format == "standard")
        return -1;
    return usageError(program, "--format takes standard or extended, not " + quoted(*format));
}

// -q, --quiet: nothing on standard error or output when the run succeeds; `help` says what
// the program leaves out (warbler-convert, warbler-preview).
inline OptionRule quietRule(bool &quiet, std::string_view help) {
    return {.shortName = 'q', .longName = "quiet", .help = help, .flag = &quiet};
}

// --settings FILE: a settings file (TOML) applied after -c: the options it names and the
// conversion settings (warbler-convert, warbler-preview, warbler-build-rom).
inline OptionRule settingsFileRule(std::optional<std::string> &file) {
    return {.longName = "settings",
            .valueName = "FILE",
            .help = "a settings file (TOML), applied after -c",
            .value = &file};
}

// --faithful: the preset of the conversion settings that sound closer to the module, applied
// after --settings.
inline OptionRule faithfulRule(bool &faithful) {
    return {.longName = "faithful",
            .help = "the preset that sounds closer to the module",
            .flag = &faithful};
}

// The last two rules of every program's table.
inline constexpr OptionRule helpRule{.shortName = 'h',
                                     .longName = "help",
                                     .help = "show this text",
                                     .action = OptionAction::showUsage};
inline constexpr OptionRule versionRule{
    .longName = "version", .help = "show the version", .action = OptionAction::showVersion};

} // namespace warbler
