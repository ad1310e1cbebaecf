/*
 * Checks the options that go with --song-only and carries them over into a SongOnlyFormat. Values
 * not given keep what `format` held on entry.
 */
#include "app/song_only_options.h"

#include "util/command_line.h"

namespace warbler {

namespace {

// The name is not repeated: it may hold anything, a line end or an escape sequence too.
constexpr std::string_view nameRule =
    "letters, digits and \"_\", not beginning with a digit, at most 32, and no register's name";

} // namespace

// Returns -1 to go on, otherwise the status of the usage error. `format` may be partly changed
// when an error is returned.
int songOnlyFormat(std::string_view program, const SongOnlyOptions &options,
                   SongOnlyFormat &format) {
    if (!options.songOnly) {
        if (!options.label.empty() || !options.dialect.empty() || !options.area.empty())
            return usageError(program, "--label, --dialect and --area go with --song-only");
        return -1;
    }
    // Settled first, because the test of --area below depends on the dialect.
    if (!options.dialect.empty() && !parseAsmDialect(options.dialect, format.dialect))
        return usageError(program, "--dialect is tasm or sdas");
    if (!options.label.empty())
        format.label = options.label;
    // Tests the label in effect, so a default already in `format` has to follow the rule too.
    if (!isAssemblerName(format.label))
        return usageError(program, "--label needs a NAME of " + std::string(nameRule));
    if (!options.area.empty()) {
        if (format.dialect != AsmDialect::sdas)
            return usageError(program, "--area goes with --dialect sdas");
        format.area = options.area;
    }
    if (!isAssemblerName(format.area))
        return usageError(program, "--area needs a NAME of " + std::string(nameRule));
    return -1;
}

} // namespace warbler
