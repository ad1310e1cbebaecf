/*
 * Turns the warbler-convert command line into a ConvertArguments by pairing options with the
 * members of `a` that receive their values. The table of rules is built in every call, because its
 * rows hold pointers into the caller's struct. Together with the fixed texts around it, the table
 * goes into one CommandLine, from which parseCommandLine both reads argv and writes the --help
 * text. Values are stored as typed; completing file names and recognising folders is left to
 * chooseAssemblyOutput and chooseOptionsOutput, which take the filled struct.
 */
#include "app/convert_arguments.h"

#include <array>

#include "app/command_line.h"
#include "app/shared_options.h"

namespace warbler {

namespace {

// The synopsis is plain text, not made from the rules, so a new option appears here only when it
// is added by hand. The help of MODULE starts after 22 characters, the same column that
// parseConvertArguments passes for the option lines; changing one without the other breaks the
// alignment.
constexpr std::string_view usageStart =
    "Usage: warbler-convert [-o FILE] [-c FILE] [--suggest] [--save-options FILE]\n"
    "                       [--check] [--name NAME] [-q] MODULE\n"
    "       warbler-convert --song-only [--label NAME] [--dialect tasm|sdas]\n"
    "                       [--area NAME] [-o FILE] [-c FILE] [--suggest]\n"
    "                       [--save-options FILE] [--name NAME] [-q] MODULE\n"
    "       warbler-convert --info [-c FILE] [--suggest] [--check] [--name NAME]\n"
    "                       MODULE\n"
    "Converts a four-channel MOD module into Z80 assembly source for the TRILLO\n"
    "replay routine, or with --format extended for TRILLOX. The effects that the\n"
    "conversion loses are listed on standard error, and so is a warning when the\n"
    "song data will not fit below the ROM header.\n"
    "\n"
    "  MODULE              completed with \".MOD\" like every module name;\n"
    "                      \"-\" reads the module from standard input\n";

// The leading line break leaves an empty line after the last option. Of the statuses listed,
// parsing itself gives only 0 and 2; status 5 has to agree with exitTooLarge in convert_info.cpp.
constexpr std::string_view usageEnd =
    "\n"
    "An existing output file is replaced only by a complete conversion.\n"
    "\n"
    "Exit status: 0 done; 1 a read or write failed; 2 usage error; 3 the module\n"
    "could not be loaded; 4 the options file could not be used; 5 with --check,\n"
    "the song data does not fit below the ROM header.\n"
    "SOURCE_DATE_EPOCH, when set, gives the date in the ROM header (as a UTC date).\n";

} // namespace

// An option that is not given leaves its std::optional empty, and later code relies on that:
// without -o the output name is derived from the module's. With "-o out song", a.output becomes
// "out", a.module becomes "song" and the result is -1; ".ASM" and ".MOD" are not added yet. No
// rule ties options together or limits a value, so "--dialect" accepts any non-empty text here and
// the caller has to judge it.
int parseConvertArguments(int argc, char **argv, ConvertArguments &a) {
    // Every line of the usage text fits in 80 columns.
    const auto rules = std::to_array<OptionRule>({
        {.shortName = 'o',
         .longName = "output",
         .valueName = "FILE",
         .help = "the assembly file; \".ASM\" is added when FILE has no\n"
                 "extension and no file of that exact name exists; an\n"
                 "existing device or FIFO is written as a stream. \"-\":\n"
                 "standard output, the statistics then go to standard\n"
                 "error. An existing folder, or a name ending in \"/\": the\n"
                 "file \"<module name>.ASM\" in it. Default: MODULE with its\n"
                 "extension replaced by \".ASM\"; standard output for a\n"
                 "module from standard input",
         .value = &a.output},
        optionsFileRule(a.options),
        {.longName = "suggest",
         .help = "convert with the noise settings the analysis suggests:\n"
                 "after -c, it sets per pattern the channel that goes to\n"
                 "the noise channel and the noise frequencies, and per\n"
                 "sample periodic or white noise, where it finds a reason",
         .flag = &a.suggest},
        {.longName = "save-options",
         .valueName = "FILE",
         .help = "write the options used (-c, then --suggest) into an\n"
                 "options file after the conversion; \".CFG\" is added\n"
                 "when FILE has no extension and no file of that exact\n"
                 "name exists; an existing folder, or a name ending in\n"
                 "\"/\": the file \"<module name>.CFG\" in it; \"-\":\n"
                 "standard output; never the assembly file",
         .value = &a.saveOptions},
        settingsFileRule(a.settings),
        faithfulRule(a.faithful),
        {.longName = "save-settings",
         .valueName = "FILE",
         .help = "write the options and settings used into FILE",
         .value = &a.saveSettings},
        {.longName = "name",
         .valueName = "NAME",
         .help = "with MODULE \"-\": the module's name in the assembly\n"
                 "file and in messages (default \"-\"), and what its\n"
                 "\".ASM\" file is called in an output folder",
         .value = &a.name},
        quietRule(a.quiet, "print nothing on success: no statistics, no report of\n"
                           "the effects lost, no warning of a song too large"),
        {.longName = "check",
         .help = "a song whose data does not fit below the ROM header\n"
                 "is a failure (status 5), and nothing is written",
         .flag = &a.check},
        {.longName = "info",
         .help = "describe MODULE on standard output and write no file:\n"
                 "its samples, the samples each channel plays, the song\n"
                 "data's size and room, and the effects a conversion loses;\n"
                 "with -c and --suggest as they would convert it, saying so",
         .flag = &a.info},
        formatRule(a.format),
        {.longName = "song-only",
         .help = "only the song data under a label, at no fixed address,\n"
                 "for a game",
         .flag = &a.songOnly},
        {.longName = "label",
         .valueName = "NAME",
         .help = "the song's label; default TRILLO_SONG",
         .value = &a.label},
        {.longName = "dialect",
         .valueName = "NAME",
         .help = "tasm (the default) or sdas, for sdasz80 of the SDCC\n"
                 "toolchain",
         .value = &a.dialect},
        {.longName = "area",
         .valueName = "NAME",
         .help = "with sdas: the area the song goes into; default _CODE",
         .value = &a.area},
        helpRule,
        versionRule,
    });
    // CommandLine keeps only a view of this text, so the string needs an owner that lives until
    // parsing is over.
    const std::string version = versionLine();
    // The fields are filled by position, in the order CommandLine declares them. `rules` is passed
    // as a span over the local array, so neither it nor the version text may be kept beyond this
    // call. The operand goes straight into a.module, outside the table.
    return parseCommandLine({convertProgram, "MODULE", usageStart, usageEnd, 22, version, rules},
                            argc, argv, a.module);
}

} // namespace warbler
