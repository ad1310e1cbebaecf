// The settings file: a TOML text that holds every option of the OptionSet under readable names
// (samples by number, with their names, and patterns by number) and the conversion settings
// that only it holds. A .CFG file converts to it and back without loss: every byte value of
// every option has a spelling (a word for the values the screens set, a number for the rest).
// Reading is all or nothing, and every key it does not know is refused with its line.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "options/options.h"
#include "options/settings.h"
#include "util/text.h"

namespace warbler {

// The sample names the file shows beside the sample numbers (the module's, as printable text);
// an empty name shows none.
using SampleNames = std::array<std::string, sampleCount>;

// Why a settings text was refused: the line (from 1; 0 when the text has no place for it) and
// what is wrong there.
struct SettingsError {
    std::size_t line = 0;
    std::string message;
};

// The whole settings text for `options` and `settings`; `names` labels the samples.
std::string settingsText(const OptionSet &options, const ConversionSettings &settings,
                         const SampleNames &names = {});

// Reads a settings text over `options` and `settings`: the keys it holds set their fields, the
// others keep their values. On any fault neither record changes and `error` says where.
bool readSettingsText(std::string_view text, OptionSet &options, ConversionSettings &settings,
                      SettingsError &error);

enum class SettingsLoadResult {
    ok,
    cannotOpen, // or a read failed; the reason in the error's message; the records untouched
    invalid,    // the text was refused; the records untouched
};

enum class SettingsSaveResult { ok, cannotCreate, writeFailed };

// A settings file is read only up to this size; a larger one is refused.
inline constexpr std::size_t settingsFileLimitBytes = 1 << 20;

// Reads the file `fileName` as readSettingsText reads a text.
SettingsLoadResult loadSettingsFile(std::string_view fileName, OptionSet &options,
                                    ConversionSettings &settings, SettingsError &error);

// Writes settingsText to the file; an existing file is replaced whole or stays as it was.
SettingsSaveResult saveSettingsFile(std::string_view fileName, const OptionSet &options,
                                    const ConversionSettings &settings,
                                    const SampleNames &names = {});

// The two message lines for a failed load or save; `fileName` as it was given.
MessageLines settingsLoadMessage(SettingsLoadResult result, std::string_view fileName,
                                 const SettingsError &error);
MessageLines settingsSaveMessage(SettingsSaveResult result, std::string_view fileName);

} // namespace warbler
