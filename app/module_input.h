// The module a command-line program works on: loaded from its file or from standard input
// with its sample volumes measured, an options file applied over it, and opened again for the
// conversion, with the messages and exit statuses that every program gives for these steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "options/options.h"
#include "options/settings.h"
#include "options/settings_file.h"
#include "util/command_line.h"
#include "util/files.h"

namespace warbler {

// The exit statuses of the loading steps, the same in every program.
inline constexpr int exitReadOrWriteFailed = 1;
inline constexpr int exitModuleFailed = 3;
inline constexpr int exitOptionsFailed = 4;

struct ModuleInput {
    Module module;
    OptionSet options;
    bool fromStandardInput = false;
    std::vector<std::uint8_t> standardInputBytes; // the module, when it came from there
    bool standardInputCut = false;                // standard input held more than a module can use
    std::string optionsFileName;                  // the options file applied over it; empty: none
    ConversionSettings settings;                  // from --settings and --faithful
    std::string settingsFileName;                 // the settings file applied; empty: none
};

// The file that -c FILE names: the name of an existing file as it is, any other completed
// with ".CFG".
std::string optionsFileName(std::string_view given);

// Loads the module `name` (the name it goes by; its bytes come from standard input when
// `fromStandardInput`) into `input` with the default options and the measured sample
// volumes, then applies the options file `optionsGiven` when there is one: the name of an
// existing file as it is, any other completed with ".CFG". Returns the failure, if any
// (status 0: none), with the message to report.
Failure loadModuleInput(const std::string &name, bool fromStandardInput,
                        const std::optional<std::string> &optionsGiven, ModuleInput &input);

// Applies the settings file `given` (when there is one) over the options and the settings of
// `input`, then with `faithful` the preset. Returns the failure, if any, with status
// exitOptionsFailed and the file's message (its line for a refused text).
Failure applySettings(const std::optional<std::string> &given, bool faithful, ModuleInput &input);

// The usage check of an output of the run against the files it reads: the failure with
// usageErrorStatus and "The output file would be the module file itself:" (or the options file)
// and `name` when the file or stream `output` is one of them; status 0 otherwise.
Failure checkNotAnInput(const ModuleInput &input, const FileIdentity &output,
                        const std::string &name);

// Opens the module again for the conversion: its file, or the bytes from standard input
// (which it then no longer holds). Returns the failure, if any (status 0: none).
Failure reopenModule(ModuleInput &input, ByteFile &moduleFile);

} // namespace warbler
